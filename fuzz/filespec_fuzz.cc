// Paths as users write them, from arbitrary text: logical names, resolution, canonical
// paths, exclusions and the markers, on two temporary drives. Every call must
// leave the current drive and every drive's directory as it found them, and
// keep its output inside the buffer it was given.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/sjis.h"
#include "filespec/exclusion.h"
#include "filespec/file_spec.h"
#include "filespec/full_path.h"
#include "filespec/markers.h"
#include "filespec/resolve.h"
#include "platform/dosview/drives.h"
#include "fuzz/fuzz_host.h"

namespace {

// The variables below are the host's.
testutil::FaultHost& g_host = fuzz_host();

// Host folders behind drives C and D, set once at start-up and removed at exit.
std::string g_c, g_d;

// Puts the current drive number and each existing drive's directory into one string, so a single
// comparison reveals a change to either. Drive 3 is labelled 'C', since '@' + 3 is 'C'.
std::string drive_state() {
  std::string s = std::to_string(current_drive());
  for (int d = 1; d <= kDriveCount; ++d) {
    if (!drive_exists(d)) continue;
    char buf[kFullDirMax + 1] = "?";
    drive_current_dir(static_cast<char>('@' + d), buf, sizeof buf);
    s += ";" + std::string(1, static_cast<char>('@' + d)) + "=" + buf;
  }
  return s;
}

void mk(const std::string& path) { std::filesystem::create_directories(path); }

void touch(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f) std::fclose(f);
}

// Padding after the buffer must survive every call.
struct Guarded {
  char buf[kSpecTextSize + 32];
  Guarded() { std::memset(buf, 0x55, sizeof buf); }
  // The size is the one passed to the tested call, not the size of buf. With 4, a NUL must lie in
  // bytes 0 to 3 and everything from byte 4 on must still be 0x55.
  void check(size_t size) const {
    if (strnlen(buf, size) >= size) abort();
    for (size_t i = size; i < sizeof buf; ++i)
      if (buf[i] != 0x55) abort();
  }
};

// A canonical path (built from text alone, so any drive byte) holds no "." or ".." component and no '/'.
void check_canonical(const char* p) {
  size_t n = std::strlen(p);
  if (n < 3 || p[1] != ':' || p[2] != '\\') abort();
  std::string component;
  // The loop runs through i == n so that the terminating NUL closes the last component; otherwise
  // a path ending in ".." would pass.
  for (size_t i = 3; i <= n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    // Both bytes of a pair are copied together, so a second byte equal to '\' does not split the
    // component. A lead byte at the very end has no partner and is handled as a single byte.
    if (i < n && is_lead_byte(c) && i + 1 < n) {
      component += p[i];
      component += p[++i];
      continue;
    }
    if (c == '/') abort();
    if (c == '\\' || c == '\0') {
      if (component == "." || component == "..") abort();
      component.clear();
    } else {
      component += static_cast<char>(c);
    }
  }
}

bool has_nul_free_room(const std::string& s) { return s.find('\0') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char c_tmpl[] = "/tmp/zb_filespec_c.XXXXXX";
  char d_tmpl[] = "/tmp/zb_filespec_d.XXXXXX";
  if (!mkdtemp(c_tmpl) || !mkdtemp(d_tmpl)) abort();
  g_c = c_tmpl;
  g_d = d_tmpl;
  mk(g_c + "/WORK/SUB");
  mk(g_c + "/WORK/LongDirectoryName");
  mk(g_c + "/lower/inner");
  mk(g_c + "/\xe8\xa1\xa8/\xe4\xb8\xad");  // 表/中: 表's second cp932 byte is '\'
  touch(g_c + "/WORK/FILE.TXT");
  touch(g_c + "/WORK/SUB/A.BAK");
  mk(g_d + "/DATA/OLD");
  fuzz_map_drives("C=" + g_c + ";D=" + g_d, g_c + "/WORK");
  // D is visited first and C last, so that runs begin in C:\WORK while D has a directory of its
  // own to preserve.
  if (change_to_path("D:\\DATA") != 0 || change_to_path("C:\\WORK") != 0) abort();
  g_host.fix_env("TMP", "C:\\WORK");
  // DEEP needs a second expansion through TMP, LOOP names itself and so tests that expansion ends,
  // DD ends in a backslash, and LONG supplies 200 characters from a short name.
  g_host.fix_env("DEEP", "TMP:SUB");
  g_host.fix_env("LOOP", "LOOP:");
  g_host.fix_env("DD", "D:\\DATA\\");
  g_host.fix_env("LONG", std::string(200, 'X'));
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_c, ec);
    std::filesystem::remove_all(g_d, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 400) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Cutting at the first NUL makes text.size() equal the length the called functions see through
  // c_str(); the bound on split_dir_prefix's result below relies on that.
  if (!has_nul_free_room(text)) text.resize(text.find('\0'));
  const std::string before = drive_state();
  auto unchanged = [&](const char* what) {
    if (drive_state() != before) {
      std::fprintf(stderr, "%s changed the drives: %s -> %s\n", what, before.c_str(), drive_state().c_str());
      abort();
    }
  };

  std::string expanded;
  StatusCode e = expand_logical_names(g_host, text.c_str(), &expanded);
  if (e == STS_NORMAL && expanded.size() > kMaxExpandedLength) abort();
  unchanged("expand_logical_names");

  // The second size has room for three characters and the NUL, enough for "C:\" but not for a
  // longer path, so it exercises the limit on nearly every result.
  for (size_t out_size : {kSpecTextSize, size_t{4}}) {
    Guarded g;
    ResolveResult r = resolve_spec(g_host, text.c_str(), g.buf, out_size);
    unchanged("resolve_spec");
    if (r == RESOLVED_DIRECTORY || r == RESOLVED_FILE) {
      g.check(out_size);
      if (out_size == kSpecTextSize) {
        if (std::strlen(g.buf) < 3 || g.buf[1] != ':') abort();
        // The full path resolves to itself.
        Guarded again;
        ResolveResult r2 = resolve_spec(g_host, g.buf, again.buf, kSpecTextSize);
        unchanged("resolve_spec again");
        // Resolving a result again must give the same kind and the same bytes. Only results from
        // the full-sized buffer are put through this.
        if (r2 != r || std::strcmp(again.buf, g.buf) != 0) {
          std::fprintf(stderr, "resolve [%s] -> %u [%s] -> %u [%s]\n", text.c_str(), r, g.buf, r2, again.buf);
          abort();
        }
      }
    } else if (r != STS_INVDRIVE && r != STS_INVFILE && r != STS_NOTENV && r != STS_INVDIRECTORY) {
      abort();
    }
  }

  {
    Guarded g;
    if (full_path(text.c_str(), g.buf, kSpecTextSize) == 1) {
      g.check(kSpecTextSize);
      unchanged("full_path");
      check_canonical(g.buf);
      Guarded again;
      // A canonical path must be a fixed point: converting it once more succeeds and changes
      // nothing.
      if (full_path(g.buf, again.buf, kSpecTextSize) != 1 || std::strcmp(g.buf, again.buf) != 0) abort();
    }
    // Repeated outside the branch to cover a refused path as well as the second conversion above.
    unchanged("full_path");
    std::string s;
    full_path(text.c_str(), &s);
    unchanged("full_path (string)");
    is_directory(text.c_str());
    unchanged("is_directory");
  }

  {
    ExcludeSpec spec;
    std::memset(&spec, 0, sizeof spec);
    // raw receives the text cut to its own size, while validate_exclusion is given the uncut text.
    // The zero fill beforehand makes a field that is never written read as an empty string.
    std::snprintf(spec.raw, sizeof spec.raw, "%s", text.c_str());
    int ok = validate_exclusion(g_host, text.c_str(), &spec);
    unchanged("validate_exclusion");
    if (ok == 1) {
      for (const char* f : {spec.text, spec.raw, spec.sub_path, spec.name_pattern, spec.dir_part})
        if (strnlen(f, kSpecTextSize) >= kSpecTextSize) abort();
      // A name-only exclusion is exempt from the canonical form; any other accepted one must have
      // it in text.
      if (!spec.name_only) check_canonical(spec.text);
    } else if (ok != 0) {
      abort();
    }
  }

  {
    FileSpec spec;
    // A non-zero fill, unlike the one for ExcludeSpec, so a missing terminator in text or sub_path
    // shows up.
    std::memset(&spec, 0x55, sizeof spec);
    if (collapse_one_level(text.c_str(), &spec) == 1) {
      if (strnlen(spec.text, kSpecTextSize) >= kSpecTextSize) abort();
      // Works on the spec that collapse_one_level filled, hence only after that succeeded.
      // sub_path is examined only once this call returns 1.
      if (split_recursion_marker(&spec) == 1) {
        if (strnlen(spec.text, kSpecTextSize) >= kSpecTextSize) abort();
        if (strnlen(spec.sub_path, kSpecTextSize) >= kSpecTextSize) abort();
      }
    }
    std::string prefix;
    size_t at = split_dir_prefix(&prefix, text.c_str());
    // The returned index must equal the prefix length, so a prefix of 8 bytes goes with index 8,
    // and it may not pass the end of the text.
    if (at != prefix.size() || at > text.size()) abort();
    char small[8];
    // The buffer form gets just 8 bytes, so a longer prefix cannot fit; whatever it returns, a NUL
    // must be among them.
    split_dir_prefix(small, sizeof small, text.c_str());
    if (strnlen(small, sizeof small) >= sizeof small) abort();
  }
  return 0;
}
