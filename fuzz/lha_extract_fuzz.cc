// LHA.EXE's reading commands on arbitrary archive bytes: l, t, x and e into
// a target folder on a temporary drive. Besides never crashing, nothing may
// appear, change or vanish outside the target folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "archiver/commands.h"
#include "archiver/switches.h"
#include "fuzz/fuzz_support.h"
#include "platform/dosview/drives.h"
#include "fuzz/fuzz_host.h"

namespace fs = std::filesystem;

extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace {

testutil::FaultHost& g_host = fuzz_host();

// stderr is closed for the programs' messages; the sanitizer's report
// stream is not.
[[noreturn]] void fail(const std::string& why) {
  if (__sanitizer_report_error_summary) __sanitizer_report_error_summary(why.c_str());
  abort();
}

std::string g_root;

// Every entry below the root but the target folder and the archive: type
// and, for files, content; links by their target.
std::map<std::string, std::string> outside() {
  std::map<std::string, std::string> seen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(g_root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = fs::relative(it->path(), g_root, ec).generic_string();
    if (rel == "target" || rel.rfind("target/", 0) == 0) {
      if (rel == "target") it.disable_recursion_pending();
      continue;
    }
    if (rel == "IN.LZH") continue;
    if (it->is_symlink(ec)) {
      seen[rel] = "link " + fs::read_symlink(it->path(), ec).string();
    } else if (it->is_directory(ec)) {
      seen[rel] = "dir";
    } else {
      FILE* f = std::fopen(it->path().c_str(), "rb");
      std::string content;
      if (f) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
        std::fclose(f);
      }
      seen[rel] = "file " + content;
    }
  }
  return seen;
}

std::map<std::string, std::string> g_before;

void check_outside(const char* what) {
  auto now = outside();
  if (now != g_before) {
    std::string why = std::string("LHA ") + what + " changed something outside the target folder:";
    for (const auto& [k, v] : now)
      if (!g_before.count(k) || g_before[k] != v) why += " " + k;
    for (const auto& [k, v] : g_before)
      if (!now.count(k)) why += " (gone) " + k;
    fail(why);
  }
}

void reset_target() {
  std::error_code ec;
  // Give rights back first: an archive may carry a read-only folder.
  for (auto it = fs::recursive_directory_iterator(g_root + "/target", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  // The folder itself stays: it is the current directory.
  for (auto it = fs::directory_iterator(g_root + "/target", ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  quiet_program_output(argc, argv);
  g_root = make_fuzz_root("zb_lha_fuzz");
  fs::create_directories(g_root + "/outside/deeper");
  fs::create_directories(g_root + "/target");
  FILE* f = std::fopen((g_root + "/outside/KEEP.TXT").c_str(), "w");
  std::fputs("must stay\n", f);
  std::fclose(f);
  // The drive is the temporary root; the host's root is drive D, so a name
  // that a bad extractor would resolve through D: still lands where it shows.
  fuzz_map_drives("C=" + g_root + ";D=/", g_root + "/target");
  g_before = outside();
  std::atexit([] {
    std::error_code ec;
    reset_target();
    fs::remove_all(g_root, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  FILE* f = std::fopen((g_root + "/IN.LZH").c_str(), "wb");
  if (!f) abort();
  if (size && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);

  LhaSwitches o;
  o.archive = "C:\\IN.LZH";
  o.no_progress = true;
  o.command = Command::kList;
  command_list(g_host, o);
  o.command = Command::kVerify;
  command_verify(g_host, o);
  check_outside("l/t");

  for (Command c : {Command::kExtract, Command::kExtractFlat}) {
    reset_target();
    o.command = c;
    o.target_dir = (size & 1) ? "C:\\target\\" : "";
    command_extract(g_host, o);
    check_outside(c == Command::kExtract ? "x" : "e");
  }
  reset_target();
  return 0;
}
