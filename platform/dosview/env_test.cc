/*
 * Checks how host variable values read in DOS form and how PATH is split into DOS directories.
 * Each test plants a value in a FaultHost and reads it back through the same host. The expected
 * text depends on the drive map as well as the value, so some tests remap the drives before
 * reading.
 */
#include "platform/dosview/env.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "platform/dosview/drives.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

using testutil::TempTree;

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.mkdir("d/bin");
    // Both drives contain the d folder; its paths must read as D:, the closer one, though C: at /
    // holds them too.
    testutil::map_drives("C=/;D=" + t_.at("d"), "/");
  }
  void TearDown() override { testutil::map_drives("C=/", "/"); }
  std::optional<std::string> with(const char* name, const std::string& value) {
    host_.fix_env(name, value);
    return env_get(host_, name);
  }
  TempTree t_;
  testutil::FaultHost host_;
};

TEST_F(EnvTest, HostPathsReadInDosForm) {
  struct Case { std::string value, seen; } cases[] = {
      {"/tmp", "C:\\tmp"},
      {"/tmp/", "C:\\tmp\\"},
      {"/", "C:\\"},
      {t_.at("d") + "/bin", "D:\\bin"},
      {"/home/日本", "C:\\home\\" + cp932_text("日本")},
      {"C:\\TEMP\\", "C:\\TEMP\\"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(with("ZB_TEST_VAR", c.value), c.seen);
  }
  host_.fix_env("ZB_TEST_VAR", std::nullopt);
  EXPECT_EQ(env_get(host_, "ZB_TEST_VAR"), std::nullopt);
}

TEST_F(EnvTest, ValuesOutsideEveryDriveStayUnchanged) {
  testutil::map_drives("C=" + t_.at("d"), t_.at("d"));
  EXPECT_EQ(with("ZB_TEST_VAR", "/etc"), "/etc");
  EXPECT_EQ(with("ZB_TEST_VAR", t_.at("d") + "/bin"), "C:\\bin");
}

TEST_F(EnvTest, HostPathBecomesDosSearchPath) {
  testutil::map_drives("C=" + t_.at("d") + ";E=/usr", t_.at("d"));
  // The relative entry, the empty one and /opt/x lie on no drive and drop out without leaving an
  // empty slot.
  EXPECT_EQ(with("PATH", "/usr/bin:" + t_.at("d") + "/bin:relative::/opt/x"), "E:\\bin;C:\\bin");
  EXPECT_EQ(env_path_dirs(host_), (std::vector<std::string>{"E:\\bin", "C:\\bin"}));
}

TEST_F(EnvTest, DosSearchPathStaysAsItIs) {
  // The value comes back byte for byte, empty slots included, while the split list below skips
  // them.
  EXPECT_EQ(with("PATH", "C:\\BIN;;D:\\TOOLS;"), "C:\\BIN;;D:\\TOOLS;");
  EXPECT_EQ(env_path_dirs(host_), (std::vector<std::string>{"C:\\BIN", "D:\\TOOLS"}));
  EXPECT_EQ(with("PATH", "C:/BIN"), "C:/BIN");
  host_.fix_env("PATH", std::nullopt);
  EXPECT_TRUE(env_path_dirs(host_).empty());
}

}  // namespace
