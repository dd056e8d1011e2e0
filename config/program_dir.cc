#include "config/program_dir.h"

#include <cstring>

#include "platform/dosview/drives.h"
#include "platform/dosview/env.h"
#include "platform/files/files.h"

namespace {

std::string drive_and_dir(const std::string& path) {
  PathParts parts = split_path(path);
  return parts.drive + parts.dir;
}

bool has_separator(const char* s) {
  return std::strchr(s, '/') != nullptr || std::strchr(s, '\\') != nullptr ||
         (s[0] != '\0' && s[1] == ':');
}

}  // namespace

std::string program_directory(Host& host, const char* argv0) {
  if (argv0 == nullptr || argv0[0] == '\0') return "";
  if (argv0[0] == '/') {
    // An absolute host path may lie on any drive, not only the current one.
    std::string dos;
    if (!host_to_dos(argv0, &dos)) return "";
    return drive_and_dir(dos);
  }
  // A relative host path reads as the same relative DOS path ('/' separates
  // as '\' does), and the current directory is still the one we started in.
  if (has_separator(argv0)) return drive_and_dir(argv0);
  for (const std::string& dir : env_path_dirs(host)) {
    if (dir.empty()) continue;
    std::string with_sep = dir;
    char last = with_sep.back();
    if (last != '\\' && last != '/' && last != ':') with_sep += '\\';
    if (file_exists((with_sep + argv0).c_str())) return with_sep;
  }
  return "";
}
