// Write failures injected through the platform layer (one failing write,
// chosen by the input) while the lister writes its list and the driver its
// response file. A run may fail, but one that reports success must have
// written exactly what a run without the failure writes: a full disk never
// passes for a shorter list.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testutil/fault_host.h"
#include "driver/lister_response.h"
#include "driver/run_settings.h"
#include "fuzz/fuzz_support.h"
#include "lister/kolp.h"
#include "platform/dosview/drives.h"
#include "platform/files/files.h"
#include "fuzz/fuzz_host.h"

namespace fs = std::filesystem;

extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace {

// stderr is closed for the programs' messages; the sanitizer's report
// stream is not.
[[noreturn]] void fail(const std::string& why) {
  if (__sanitizer_report_error_summary) __sanitizer_report_error_summary(why.c_str());
  abort();
}

std::string g_root;

std::string read_host(const std::string& path) {
  std::string s;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<none>";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

void write_host(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A host as the target's: its drives, folder and PATH.
void place(testutil::FaultHost& host) {
  fuzz_place(host, "C=" + g_root, g_root + "/work");
  host.fix_env("PATH", g_root + "/bin");
}

int run_lister(Host& host) {
  std::string a0 = "KOLP.EXE", a1 = "@C:\\work\\_KOLP_.RES", a2 = "C:\\tree\\...\\";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  return kolp_run(host, 3, argv);
}

void check_lister(int fail_at, const std::string& extra) {
  write_host(g_root + "/work/_KOLP_.RES",
             "/BAT/NOHEAD/NOTRAIL\n/OUT=C:\\work\\_TEMP_.DAT\n/RECURSE\n" + extra + "\n");
  testutil::FaultHost sound;
  place(sound);
  int want_rc = run_lister(sound);
  std::string want = read_host(g_root + "/work/_TEMP_.DAT");
  testutil::FaultHost faults;
  place(faults);
  faults.fail_write(fail_at);
  int rc = run_lister(faults);
  std::string got = read_host(g_root + "/work/_TEMP_.DAT");
  if (rc != kExitError && (rc != want_rc || got != want)) {
    fail("lister: write " + std::to_string(fail_at) + " failed, yet exit " + std::to_string(rc) + " with " +
         std::to_string(got.size()) + " bytes (want " + std::to_string(want_rc) + ", " +
         std::to_string(want.size()) + " bytes)");
  }
}

void check_driver_response(int fail_at, const std::string& extra) {
  RunSettings s;
  std::snprintf(s.work_dir, sizeof s.work_dir, "%s", "C:\\work\\");
  s.sort_given = 1;
  std::snprintf(s.sort_text, sizeof s.sort_text, "%s", "/SORT=(NAME,DIR)");
  s.exclude_count = extra.empty() ? 0 : 1;
  std::snprintf(s.exclude_text, sizeof s.exclude_text, "/EXCLUDE=(%s)", extra.c_str());
  std::string want;
  for (const std::string& line : lister_response_lines(s, "C:\\work\\_TEMP_.DAT")) want += line + "\n";

  std::string command_line, response_path, list_path;
  testutil::FaultHost faults;
  place(faults);
  faults.fail_write(fail_at);
  int ok = write_lister_response(faults, s, &command_line, &response_path, &list_path);
  std::string got = read_host(g_root + "/work/_KOLP_.RES");
  if (ok == 1 && got != want) {
    fail("response file: write " + std::to_string(fail_at) + " failed, yet success with [" + got + "]");
  }
  if (ok == 0 && got != "<none>") {
    fail("response file left after a failure: [" + got + "]");
  }
  ::unlink((g_root + "/work/_KOLP_.RES").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  quiet_program_output(argc, argv);
  g_root = make_fuzz_root("zb_write_fault");
  fs::create_directories(g_root + "/work");
  fs::create_directories(g_root + "/bin");
  for (int i = 0; i < 40; ++i) {
    std::string dir = g_root + "/tree/D" + std::to_string(i % 5);
    fs::create_directories(dir);
    write_host(dir + "/FILE" + std::to_string(i) + (i % 3 ? ".TXT" : ".BAK"), std::string(i, 'x'));
  }
  write_host(g_root + "/tree/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "jp\n");
  write_host(g_root + "/bin/KOLP.EXE", "#!/bin/sh\n");
  ::chmod((g_root + "/bin/KOLP.EXE").c_str(), 0755);
  place(fuzz_host());
  drives_init(fuzz_host());
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_root, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200) return 0;
  int fail_at = 1 + data[0] % 8;  // the list and the response file take few writes
  // The rest is one more option line for the lister: anything but an /OUT
  // (another list file would change the tree between the two runs) and
  // anything but a line end.
  std::string extra(reinterpret_cast<const char*>(data + 1), size - 1);
  for (char& c : extra) {
    if (c == 'o' || c == 'O' || c == '\0' || c == '\n' || c == '\r') c = 'X';
  }
  check_lister(fail_at, extra);
  std::string pattern = extra.substr(0, 60);
  for (char& c : pattern)
    if (c == '(' || c == ')' || c == ',') c = '_';
  check_driver_response(fail_at, pattern);
  return 0;
}
