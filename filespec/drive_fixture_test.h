// Test fixture: two temporary host folders mapped as drives C and D, with
// upper- and lower-case directories and a Japanese name, C:\WORK current.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "filespec/file_spec.h"
#include "platform/dosview/drives.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

// "表" in code page 932: its second byte is a backslash.
constexpr const char* kOmote = "\x95\x5C";

struct DriveState {
  int current = 0;
  std::vector<std::string> dirs;  // per existing drive, "X=" + directory
  bool operator==(const DriveState& o) const { return current == o.current && dirs == o.dirs; }
};

inline DriveState drive_state() {
  DriveState s;
  s.current = current_drive();
  for (int d = 1; d <= kDriveCount; ++d) {
    if (!drive_exists(d)) continue;
    char buf[kFullDirMax + 1] = "?";
    drive_current_dir(static_cast<char>('@' + d), buf, sizeof buf);
    s.dirs.push_back(std::string(1, static_cast<char>('@' + d)) + "=" + buf);
  }
  return s;
}

inline std::ostream& operator<<(std::ostream& os, const DriveState& s) {
  os << "current " << s.current;
  for (const auto& d : s.dirs) os << " " << d;
  return os;
}

class DriveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    c_.mkdir("WORK/SUB");
    c_.mkdir("WORK/LongDirectoryName");
    c_.write("WORK/FILE.TXT", "x\n");
    c_.mkdir("lower/inner");
    c_.mkdir("LongDirectoryName");
    c_.mkdir("表/中");
    d_.mkdir("DATA/OLD");
    testutil::map_drives("C=" + c_.path() + ";D=" + d_.path(), c_.at("WORK"));
    // D keeps a directory of its own, so restoring it is put to the test.
    ASSERT_EQ(0, change_to_path("D:\\DATA"));
    ASSERT_EQ(0, change_to_path("C:\\WORK"));
    before_ = drive_state();
  }
  // The environment the code under test reads: fixed on the host.
  void set_env(const char* name, const std::string& value) { host_.fix_env(name, value); }
  void expect_unchanged(const std::string& what) {
    EXPECT_EQ(before_, drive_state()) << "after " << what;
  }

  testutil::TempTree c_;
  testutil::TempTree d_;
  DriveState before_;
  testutil::FaultHost host_;
};
