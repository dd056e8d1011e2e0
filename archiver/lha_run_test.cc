// LHA.EXE's core run in this process against a host that fails: the
// archive write fails or fills the disk, as an ordinary user can make it.
#include "archiver/lha_run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/dosview/drives.h"
#include "platform/host_fs.h"
#include "platform/host_posix.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitCommandFailed = 2;

std::string random_bytes(size_t n) {
  std::mt19937 gen(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

class LhaRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::map_drives("C=" + t_.path(), t_.path());
    t_.write("A.TXT", "first member\n");
  }
  void TearDown() override { testutil::map_drives("C=/", "/"); }

  int add(testutil::FaultHost& host, const std::string& name) {
    // The run makes its drive map from its host, as a program's start does.
    host.fix_env("DOSDRIVES", "C=" + t_.path());
    host.fix_cwd(t_.path());
    std::vector<std::string> words{"LHA.EXE", "a", "-n", "C:\\ARC.LZH", "C:\\" + name};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return lha_run(host, static_cast<int>(words.size()), argv.data());
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    host_list_dir(posix_host(), t_.path(), &out);
    return out;
  }

  testutil::TempTree t_;
};

// Each fault leaves the old archive as it was and nothing beside it; once
// the fault is gone the same run succeeds.
TEST_F(LhaRunTest, AFailedArchiveWriteKeepsTheOldArchive) {
  struct Case {
    const char* name;
    void (*arm)(testutil::FaultHost&);
  };
  const Case cases[] = {
      {"the first write fails", [](testutil::FaultHost& h) { h.fail_write(1); }},
      {"the third write fails", [](testutil::FaultHost& h) { h.fail_write(3); }},
      {"the disk is full at once", [](testutil::FaultHost& h) { h.fill_disk_after(0); }},
      {"the disk fills midway", [](testutil::FaultHost& h) { h.fill_disk_after(100000); }},
  };
  testutil::FaultHost sound;
  ASSERT_EQ(add(sound, "A.TXT"), kExitDone);
  const std::string before = t_.read("ARC.LZH");
  // Random bytes do not shrink: the new archive needs more than 100000 bytes.
  t_.write("BIG.BIN", random_bytes(600000));
  const std::vector<std::string> files = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::FaultHost faults;
    c.arm(faults);
    EXPECT_EQ(add(faults, "BIG.BIN"), kExitCommandFailed);
    EXPECT_GE(faults.writes(), 1);
    EXPECT_TRUE(t_.read("ARC.LZH") == before) << "archive changed";
    EXPECT_EQ(names(), files);
  }
  EXPECT_EQ(add(sound, "BIG.BIN"), kExitDone);
  EXPECT_GT(t_.read("ARC.LZH").size(), 600000u);
}

// A kill just before the new archive replaces the old one: the rename never
// happens, so the old archive stays; here the step only records the names.
TEST_F(LhaRunTest, TheNewArchiveReplacesTheOldByOneRename) {
  testutil::FaultHost faults;
  std::vector<std::string> renamed;
  faults.before_rename([&](const std::string& from, const std::string& to) {
    renamed.push_back(to);
    EXPECT_NE(from, to);
  });
  ASSERT_EQ(add(faults, "A.TXT"), kExitDone);
  EXPECT_EQ(renamed, std::vector<std::string>{t_.at("ARC.LZH")});
}

}  // namespace
