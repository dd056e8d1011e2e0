/*
 * Keeps the program copies in a function-local static, made on first use and removed during static
 * destruction, so the returned folder name stays valid until then.
 */
#include "tests/testutil/reachable_bin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/testutil/run_program.h"

namespace fs = std::filesystem;

namespace testutil {

namespace {

constexpr const char* kPrograms[] = {"zarbel", "KOLP.EXE", "LHA.EXE"};
constexpr mode_t kEveryoneMayRun = 0755;

struct BinCopy {
  std::string dir;
  BinCopy() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zbbin.XXXXXX";
    if (!mkdtemp(tmpl.data())) return;
    std::error_code ec;
    for (const char* p : kPrograms) {
      const std::string to = tmpl + "/" + p;
      fs::copy_file(bin_path(p), to, fs::copy_options::overwrite_existing, ec);
      if (ec || ::chmod(to.c_str(), kEveryoneMayRun) != 0) {
        fs::remove_all(tmpl, ec);
        return;
      }
    }
    // mkdtemp creates the folder with mode 0700, so it is opened to other users last. dir stays
    // empty unless every step succeeded.
    if (::chmod(tmpl.c_str(), kEveryoneMayRun) == 0) dir = tmpl;
  }
  ~BinCopy() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

}  // namespace

const std::string& reachable_bin_dir() {
  static const BinCopy copy;
  return copy.dir;
}

// Without copies this yields "/KOLP.EXE" for "KOLP.EXE", so check reachable_bin_dir() for empty
// first.
std::string reachable_bin_path(const std::string& name) { return reachable_bin_dir() + "/" + name; }

}  // namespace testutil
