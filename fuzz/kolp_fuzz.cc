// KOLP.EXE in-process on an arbitrary start path (the input's first line)
// and arbitrary option lines (the rest) over a fixed tree. Whatever it is
// asked, every file line of a list it reports as good names a file or a
// link that exists, and its exit code says whether it listed any.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "lister/kolp.h"
#include "platform/dosview/drives.h"
#include "fuzz/fuzz_host.h"

namespace fs = std::filesystem;

extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace {

std::string g_root;

// stderr is closed for the lister's messages; the sanitizer's report
// stream is not.
[[noreturn]] void fail(const std::string& why) {
  if (__sanitizer_report_error_summary) __sanitizer_report_error_summary(why.c_str());
  abort();
}

void write_host(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string read_host(const std::string& path) {
  std::string s;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  quiet_program_output(argc, argv);
  g_root = make_fuzz_root("zb_kolp_fuzz");
  for (const char* d : {"work", "tree/SUB/DEEP", "tree/lower/x", "tree/\xe8\xb3\x87\xe6\x96\x99", "tree/.hidden",
                        "tree/Mixed Case"})
    fs::create_directories(g_root + "/" + d);
  for (const char* f : {"tree/A.TXT", "tree/b.txt", "tree/NOEXT", "tree/two.dots.c", "tree/SUB/C.BAK",
                        "tree/SUB/DEEP/D.TXT", "tree/lower/x/e.TXT", "tree/\xe8\xb3\x87\xe6\x96\x99/\xe3\x83\xa1.txt",
                        "tree/.hidden/H.TXT", "tree/Mixed Case/Long File Name.text", "tree/caf\xe9.txt"})
    write_host(g_root + "/" + f, f);
  fs::create_directory_symlink(g_root + "/tree/SUB", g_root + "/tree/LINKDIR");
  fs::create_symlink(g_root + "/tree/A.TXT", g_root + "/tree/LINK.TXT");
  fuzz_map_drives("C=" + g_root, g_root + "/work");
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_root, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 600) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t nl = input.find('\n');
  std::string start = input.substr(0, nl);
  std::string extra = nl == std::string::npos ? "" : input.substr(nl + 1);
  start.erase(std::remove(start.begin(), start.end(), '\0'), start.end());
  // The start is a path, never an option word.
  std::replace(start.begin(), start.end(), '/', '\\');
  // No other list file, no /HELP (which writes none), and no apostrophe: the
  // language lets an unclosed one take in the rest of the text, the bare
  // format and the list's name below included.
  for (char& c : extra) {
    if (c == 'o' || c == 'O' || c == 'h' || c == 'H' || c == '?' || c == '\0' || c == '\'') c = 'X';
  }
  // The bare format comes last, so that it wins over any option before it.
  write_host(g_root + "/work/_KOLP_.RES", extra + "\n/BAT/NOHEAD/NOTRAIL\n/OUT=C:\\work\\_TEMP_.DAT\n");
  ::unlink((g_root + "/work/_TEMP_.DAT").c_str());

  std::string a0 = "KOLP.EXE", a1 = "@C:\\work\\_KOLP_.RES";
  char* argv[] = {a0.data(), a1.data(), start.data(), nullptr};
  int rc = kolp_run(fuzz_host(), start.empty() ? 2 : 3, argv);
  if (rc != kExitListed && rc != kExitError && rc != kExitNothing) abort();
  if (rc == kExitError) return 0;

  std::string list = read_host(g_root + "/work/_TEMP_.DAT");
  int files = 0;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find('\n', pos);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line.find("<DIR>") != std::string::npos) continue;
    std::string host;
    struct stat st;
    // A link is an entry of its own, whatever it points to.
    if (!dos_to_host(line, &host) || ::lstat(host.c_str(), &st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
      fail("listed [" + line + "] for start [" + start + "], but no such file");
    }
    ++files;
  }
  if ((rc == kExitListed) != (files > 0)) {
    fail("exit " + std::to_string(rc) + " with " + std::to_string(files) + " file lines");
  }
  return 0;
}
