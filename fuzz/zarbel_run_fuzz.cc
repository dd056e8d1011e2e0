// The driver's whole run in-process on arbitrary arguments (one per input
// line): command text, parse, search options, dates, exclusions, start
// folders, archive and response names, switches. No lister is on the
// search path, so the run stops where the pipeline would start one; it
// must end with 0 or 1 and leave the drive exactly as it found it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "driver/run_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/dosview/drives.h"
#include "fuzz/fuzz_host.h"

namespace fs = std::filesystem;

// Weak, so the program links without a sanitizer runtime too; the address is then null, and fail()
// tests it before the call.
extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace {

std::string g_root;
// Relative path to state of each entry, as setup left the tree; every input is held against this
// one snapshot.
std::map<std::string, std::string> g_before;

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

// Maps each path under the root to "dir" or to its size in decimal, so an entry that is added,
// removed or resized makes two maps differ. The error_code overloads keep the walk from throwing;
// an error ends it with what was seen so far.
std::map<std::string, std::string> tree_state() {
  std::map<std::string, std::string> seen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(g_root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code e2;
    seen[fs::relative(it->path(), g_root, e2).generic_string()] =
        it->is_directory(e2) ? "dir" : std::to_string(it->file_size(e2));
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  quiet_program_output(argc, argv);
  g_root = make_fuzz_root("zb_zarbel_run");
  for (const char* d : {"work", "empty", "tree/SUB/DEEP", "tree/\xe8\xb3\x87\xe6\x96\x99", "tree/lower"})
    fs::create_directories(g_root + "/" + d);
  write_host(g_root + "/tree/A.TXT", "a\n");
  write_host(g_root + "/OPTS.CMD", "/SINCE=80-01-01\n/EXCLUDE=(*.BAK,C:\\tree\\SUB)  # comment\n[zarbel]\n/KEEP\n");
  testutil::FaultHost& host = fuzz_host();
  host.fix_env("TMP", "C:\\work");
  host.fix_env("PATH", g_root + "/empty");
  host.fix_env("TREE", "C:\\tree");
  host.fix_env("COMSPEC", std::nullopt);
  fuzz_map_drives("C=" + g_root, g_root + "/work");
  // Taken after the last setup write, or the fixtures themselves would count as left behind.
  g_before = tree_state();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_root, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 700) return 0;
  std::vector<std::string> words{"C:\\BIN\\ZARBEL.EXE"};
  std::string word;
  for (size_t i = 0; i < size && words.size() < 16; ++i) {
    char c = static_cast<char>(data[i]);
    // A line end closes a word even when it is empty, so "a\n\nb" gives "a", "" and "b". NUL bytes
    // are dropped because the arguments are passed as C strings.
    if (c == '\n') {
      words.push_back(word);
      word.clear();
    } else if (c != '\0') {
      word += c;
    }
  }
  if (!word.empty() && words.size() < 16) words.push_back(word);
  // The pointers lead into the strings of words, which must not change from here on. The closing
  // null is not part of the count passed on.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The settings outlive a call, so without this reset one input's options would carry over into
  // the next.
  run_settings() = RunSettings{};
  int rc = zarbel_run(fuzz_host(), static_cast<int>(words.size()), argv.data());
  if (rc != 0 && rc != 1) fail("exit code " + std::to_string(rc));
  if (rc == 0) fail("the run finished without a lister");
  if (tree_state() != g_before) {
    std::string why = "files left behind:";
    // Names new paths only; after a removal or a change of size the list stays empty.
    for (const auto& [k, v] : tree_state())
      if (!g_before.count(k)) why += " " + k;
    fail(why);
  }
  return 0;
}
