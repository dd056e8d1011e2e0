/*
 * Runs the drive map against real folders: each test maps C and D into a temporary tree, changes
 * drives and directories by DOS paths, and compares three views of the result. These are the
 * current drive number, the DOS text of a directory, and the working directory the system itself
 * reports. Together they show that map and host move in step. The map is process-wide, so it is
 * set before each test and put back to the host root after it.
 */
#include "platform/dosview/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

using testutil::TempTree;

class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.mkdir("c/WORK/SUB");
    t_.mkdir("c/Other");
    t_.mkdir("d/DATA/deep");
    map_ = "C=" + t_.at("c") + ";D=" + t_.at("d");
    // Starts at C's root, so a test begins on drive 3 with both directories at their roots unless
    // it maps again.
    testutil::map_drives(map_, t_.at("c"));
  }
  void TearDown() override { testutil::map_drives("C=/", "/"); }

  // Asks the system, not the map, so a change that only reached the stored state would show up as
  // a difference.
  std::string cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
  }
  // Copies the shared buffer at once, so two results can be held side by side. Null becomes a
  // visible text, since a std::string must not be built from a null pointer.
  std::string full(int drive = 0) {
    const char* f = full_current_dir(drive);
    return f ? f : "(null)";
  }

  TempTree t_;
  std::string map_;
};

TEST_F(DrivesTest, StartsOnTheDriveHoldingTheWorkingDirectory) {
  testutil::map_drives(map_, t_.at("d/DATA/deep"));
  EXPECT_EQ(current_drive(), 4);
  EXPECT_EQ(full(), "D:\\DATA\\deep");
  EXPECT_EQ(full(3), "C:\\");
  EXPECT_EQ(cwd(), t_.at("d/DATA/deep"));
}

// C=/ holds the folder as well, but E's root has more components, so E wins and only SUB is left
// below it.
TEST_F(DrivesTest, LongestContainingFolderWins) {
  testutil::map_drives("C=/;E=" + t_.at("c/WORK"), t_.at("c/WORK/SUB"));
  EXPECT_EQ(current_drive(), 5);
  EXPECT_EQ(full(), "E:\\SUB");
}

// The working folder is given by its real path and the drive by the link, so only the resolved
// root can match. The root reported is still the link as mapped, without the '/' at its end.
TEST_F(DrivesTest, AFolderMappedThroughALinkHoldsTheWorkingDirectory) {
  ASSERT_EQ(symlink(t_.at("d").c_str(), t_.at("dlink").c_str()), 0);
  testutil::map_drives("C=/;D=" + t_.at("dlink") + "/", t_.at("d/DATA"));
  EXPECT_EQ(current_drive(), 4);
  EXPECT_EQ(full(), "D:\\DATA");
  EXPECT_EQ(drive_host_root(4), t_.at("dlink"));
}

// "/" lies above both mapped folders, so no drive holds it. C is taken, and the host's working
// directory has to move into C's root.
TEST_F(DrivesTest, OutsideEveryDriveStartsAtCRoot) {
  testutil::map_drives(map_, "/");
  EXPECT_EQ(current_drive(), 3);
  EXPECT_EQ(full(), "C:\\");
  EXPECT_EQ(cwd(), t_.at("c"));
}

TEST_F(DrivesTest, CDefaultsToHostRoot) {
  testutil::map_drives("D=" + t_.at("d"), "/");
  EXPECT_EQ(drive_host_root(3), "/");
  EXPECT_EQ(drive_host_root(4), t_.at("d"));
  EXPECT_FALSE(drive_exists(5));
}

// Naming C, even in lower case and with a missing folder, rules out its default of "/". D is then
// the lowest letter that exists.
TEST_F(DrivesTest, CMappedToAMissingFolderIsNoDrive) {
  testutil::map_drives("c=" + t_.at("missing") + ";d=" + t_.at("d"), "/");
  EXPECT_FALSE(drive_exists(3));
  EXPECT_EQ(current_drive(), 4);  // the first drive there is
  EXPECT_EQ(change_to_path("C:\\"), -1);
  EXPECT_EQ(current_drive(), 4);
}

TEST_F(DrivesTest, BadEntriesAreWarnedOnceAndIgnored) {
  const std::string entries[] = {"Q", "1=/x", "EE=/x", "F=relative", "G=", "D=/again"};
  std::string text = map_;
  for (const auto& e : entries) text += ";" + e;
  // The empty entry and the missing folder for H must pass without a warning, which leaves six
  // lines for the six bad entries.
  text += ";;H=" + t_.at("missing");
  testing::internal::CaptureStderr();
  testutil::map_drives(text, t_.at("c"));
  std::string err = testing::internal::GetCapturedStderr();
  for (const auto& e : entries) {
    SCOPED_TRACE(e);
    // The quotes are part of the search, so a short entry such as "Q" is not found inside other
    // text of the warnings.
    size_t at = err.find("\"" + e + "\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(err.find("\"" + e + "\"", at + 1), std::string::npos);
  }
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 6);
  EXPECT_EQ(drive_host_root(4), t_.at("d"));  // the first D= stays
  EXPECT_FALSE(drive_exists(8));              // folder missing: no drive
  EXPECT_EQ(select_drive(8), -1);
  EXPECT_EQ(current_drive(), 3);
}

TEST_F(DrivesTest, EachDriveKeepsItsDirectory) {
  ASSERT_EQ(change_to_path("WORK\\SUB"), 0);
  ASSERT_EQ(select_drive(4), 0);
  EXPECT_EQ(full(), "D:\\");
  ASSERT_EQ(change_to_path("DATA"), 0);
  EXPECT_EQ(cwd(), t_.at("d/DATA"));
  ASSERT_EQ(select_drive(3), 0);
  EXPECT_EQ(full(), "C:\\WORK\\SUB");
  EXPECT_EQ(cwd(), t_.at("c/WORK/SUB"));
  // A rooted path without a letter changes the current drive only: C moves to Other while D stays
  // in DATA.
  ASSERT_EQ(change_to_path("\\Other"), 0);
  EXPECT_EQ(full(4), "D:\\DATA");
  ASSERT_EQ(select_drive(4), 0);
  EXPECT_EQ(full(), "D:\\DATA");
  EXPECT_EQ(cwd(), t_.at("d/DATA"));
  EXPECT_EQ(full(3), "C:\\Other");
}

TEST_F(DrivesTest, DriveLetterChangesThatDriveThenSelectsIt) {
  ASSERT_EQ(current_drive(), 3);
  EXPECT_EQ(change_to_path("D:\\DATA\\deep"), 0);
  EXPECT_EQ(current_drive(), 4);
  EXPECT_EQ(full(), "D:\\DATA\\deep");
  EXPECT_EQ(cwd(), t_.at("d/DATA/deep"));
  // Relative to D's own current directory.
  EXPECT_EQ(change_to_path("C:WORK"), 0);
  EXPECT_EQ(full(), "C:\\WORK");
  // Starts from D's own \DATA\deep although C is current, so going up once gives \DATA.
  EXPECT_EQ(change_to_path("d:.."), 0);
  EXPECT_EQ(full(), "D:\\DATA");
}

TEST_F(DrivesTest, FailedChangeChangesNothing) {
  ASSERT_EQ(change_to_path("WORK"), 0);
  // In turn: a missing last folder on another drive, a missing folder on the way, an unmapped
  // drive, an empty path, and a drive that is no letter.
  const char* bad[] = {"D:\\NOSUCH", "NOSUCH\\X", "Z:\\", "", "1:\\"};
  for (const char* p : bad) {
    SCOPED_TRACE(p);
    EXPECT_EQ(change_to_path(p), -1);
    EXPECT_EQ(current_drive(), 3);
    EXPECT_EQ(full(), "C:\\WORK");
    // The failed "D:\NOSUCH" must neither move D's directory nor select D.
    EXPECT_EQ(full(4), "D:\\");
  }
  t_.write("c/WORK/file.txt", "x");
  EXPECT_EQ(change_to_path("FILE.TXT"), -1);  // not a directory
}

TEST_F(DrivesTest, DotDotNeverLeavesTheRoot) {
  EXPECT_EQ(change_to_path(".."), 0);
  EXPECT_EQ(full(), "C:\\");
  // The first two ".." stay at the root; WORK is entered and left again, the next ".." does
  // nothing, and WORK\SUB remains.
  EXPECT_EQ(change_to_path("\\..\\..\\WORK\\..\\..\\WORK\\SUB"), 0);
  EXPECT_EQ(full(), "C:\\WORK\\SUB");
  EXPECT_EQ(cwd(), t_.at("c/WORK/SUB"));
}

TEST_F(DrivesTest, ForwardSlashSeparatesToo) {
  EXPECT_EQ(change_to_path("C:/WORK/SUB/"), 0);
  EXPECT_EQ(full(), "C:\\WORK\\SUB");
}

TEST_F(DrivesTest, CaseInsensitiveLookupKeepsStoredCase) {
  // The stored name comes from the folder's entry, not from the path typed, so "OTHER" is reported
  // as "Other".
  EXPECT_EQ(change_to_path("OTHER"), 0);
  EXPECT_EQ(full(), "C:\\Other");
  char buf[16];
  EXPECT_EQ(drive_current_dir('c', buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Other");
}

TEST_F(DrivesTest, DriveCurrentDirNeverOverflows) {
  ASSERT_EQ(change_to_path("WORK\\SUB"), 0);
  // "WORK\SUB" has 8 characters, so 8 bytes lack room for the closing zero and 9 are just enough.
  char small[8];
  EXPECT_EQ(drive_current_dir(0, small, sizeof small), -1);
  char exact[9];
  EXPECT_EQ(drive_current_dir(0, exact, sizeof exact), 0);
  EXPECT_STREQ(exact, "WORK\\SUB");
  EXPECT_EQ(drive_current_dir('Z', exact, sizeof exact), -1);
}

TEST_F(DrivesTest, RestoreDirsPutsBothBack) {
  ASSERT_EQ(change_to_path("D:\\DATA"), 0);
  std::string target = full();
  ASSERT_EQ(select_drive(3), 0);
  ASSERT_EQ(change_to_path("WORK"), 0);
  std::string origin = full();
  // Both drives are moved away from the saved places first. Restoring D selects it for a moment,
  // and the origin on C, restored second, makes drive 3 current again.
  ASSERT_EQ(change_to_path("D:\\DATA\\deep"), 0);
  ASSERT_EQ(change_to_path("C:\\Other"), 0);
  restore_dirs(target.c_str(), origin.c_str());
  EXPECT_EQ(current_drive(), 3);
  EXPECT_EQ(full(), "C:\\WORK");
  EXPECT_EQ(full(4), "D:\\DATA");
}

}  // namespace
