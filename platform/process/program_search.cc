/*
 * Turns a program or file name into the full DOS path of an existing file. Both public searches go
 * through search_with, which picks the places to look in and hands each file it meets to an accept
 * test. search_program adds the extensions and, for .COM and .EXE, a test for the executable bit.
 */
#include <cstring>
#include <functional>

#include "common/dos_path.h"
#include "common/sjis.h"
#include "platform/files/dir_trust.h"
#include "platform/dosview/dos_names.h"
#include "platform/dosview/drives.h"
#include "platform/dosview/env.h"
#include "platform/files/files.h"
#include "platform/host_fs.h"
#include "platform/process/process.h"

namespace {

bool is_single_sep(std::string_view s, size_t* last_sep) {
  bool found = false;
  for (size_t i = 0; i < s.size(); ++i) {
    // The second byte of a Shift-JIS character can be 0x5C, the code of '\', so both bytes are
    // skipped: 95 5C is one character and no separator.
    if (sjis_char_len(s, i) == 2) ++i;
    else if (s[i] == '\\' || s[i] == '/') {
      found = true;
      *last_sep = i;
    }
  }
  return found;
}

// A name with a drive or a separator is tried only where it points.
bool names_a_place(const std::string& name) {
  size_t sep;
  if (starts_with_drive(name)) return true;
  return is_single_sep(name, &sep);
}

// An empty directory counts as ending in one, so that no '\' is put before the name, which would
// make it a path from the root. A last byte of '\' counts only when it is a character of its own.
bool ends_in_separator(const std::string& dir) {
  if (dir.empty()) return true;
  size_t i = 0;
  char last = 0;
  bool single = false;
  while (i < dir.size()) {
    if (sjis_char_len(dir, i) == 2) {
      single = false;
      i += 2;
    } else {
      single = true;
      last = dir[i++];
    }
  }
  return single && (last == '\\' || last == '/' || last == ':');
}

using Accept = std::function<bool(const std::string& host_path)>;

// When nothing is accepted, *found is left untouched.
bool search_with(Host& h, const std::string& name, const Accept& accept, std::string* found) {
  if (name.empty()) return false;
  auto try_one = [&](const std::string& dos, std::string shown) {
    std::string host;
    // accept comes last, so it is asked only about files that exist.
    if (!dos_to_host(dos, &host) || host_kind(h, host) != HostKind::kFile || !accept(host)) return false;
    // Report the names as stored, like the full current directory.
    if (found && !host_to_dos(host, found)) *found = std::move(shown);
    return true;
  };
  if (names_a_place(name)) return try_one(name, name);
  // A folder that others may write into could hold a planted program: it is
  // passed over as if the file were not there.
  if (current_dir_trusted()) {
    const char* here = full_current_dir(0);
    std::string here_path = here ? std::string(here) : std::string();
    if (!here_path.empty() && !ends_in_separator(here_path)) here_path.push_back('\\');
    if (try_one(name, here_path + name)) return true;
  }
  for (const std::string& dir : env_path_dirs(h)) {
    std::string path = dir;
    if (!ends_in_separator(path)) path.push_back('\\');
    path += name;
    if (try_one(path, path)) return true;
  }
  return false;
}

bool needs_exec_bit(const std::string& name) {
  std::string ext = split_path(name).ext;
  return dos_name_equal_ci(ext, ".COM") || dos_name_equal_ci(ext, ".EXE");
}

}  // namespace

bool search_file(Host& host, const std::string& name, std::string* found_dos_path) {
  return search_with(host, name, [](const std::string&) { return true; }, found_dos_path);
}

bool search_program(Host& h, const std::string& name, std::string* found_dos_path) {
  // The test follows from the name searched for. A .BAT needs no executable bit, since
  // program_start hands it to COMSPEC.
  auto accept_for = [&h](const std::string& candidate) -> Accept {
    if (needs_exec_bit(candidate)) return [&h](const std::string& host) { return host_executable(h, host); };
    return [](const std::string&) { return true; };
  };
  PathParts parts = split_path(name);
  if (parts.ext.empty() && parts.name.find('.') == std::string::npos) {
    // Each extension gets the full search before the next: PROG.EXE on the PATH wins over PROG.BAT
    // in the current directory.
    for (const char* ext : {".COM", ".EXE", ".BAT"}) {
      std::string candidate = name + ext;
      if (search_with(h, candidate, accept_for(candidate), found_dos_path)) return true;
    }
    return false;
  }
  return search_with(h, name, accept_for(name), found_dos_path);
}
