/*
 * Tests the path functions on the fixture's drives, where C: starts in \WORK and D: in \DATA.
 * Folding is checked through both forms of full_path, and the helpers beneath it are also called
 * directly. Several cases place a double-byte character holding a '\' byte where a plain byte
 * search would cut in the wrong place.
 */
#include "filespec/full_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filespec/drive_fixture_test.h"

namespace {

class FullPath : public DriveFixture {};

struct FoldCase {
  std::string path;
  std::string full;
};

TEST_F(FullPath, FoldingTable) {
  // Relative paths start from the named drive's own directory, so "D:OLD\*.*" becomes
  // "D:\DATA\OLD\*.*" while C: is current. "C:\a\b\..\..\..\c" has one ".." more than it has
  // components, and the extra one stops at the root.
  const FoldCase cases[] = {
      {"c:\\work\\..\\old/./x", "C:\\old\\x"},
      {"C:\\..", "C:\\"},
      {"C:\\..\\..\\A", "C:\\A"},
      {"SUB\\..\\X", "C:\\WORK\\X"},
      {"X", "C:\\WORK\\X"},
      {"..", "C:\\"},
      {".", "C:\\WORK"},
      {"", "C:\\WORK"},
      {"C:", "C:\\WORK"},
      {"d:", "D:\\DATA"},
      {"D:", "D:\\DATA"},
      {"D:OLD\\*.*", "D:\\DATA\\OLD\\*.*"},
      {"d:\\", "D:\\"},
      {"\\", "C:\\"},
      {"/", "C:\\"},
      {"C:\\A\\\\B", "C:\\A\\\\B"},      // an empty component stays
      {"C:\\WORK\\", "C:\\WORK\\"},      // as does the one after a last separator
      {"C:\\a\\b\\..\\..\\..\\c", "C:\\c"},
      {"C:\\keep\\Case\\.", "C:\\keep\\Case"},
      {"Q:\\X\\..\\Y", "Q:\\Y"},         // text only: no drive needed
      {std::string("C:\\") + kOmote + "\\..\\X", "C:\\X"},
      {std::string("C:\\A\\") + kOmote + "\\..", "C:\\A"},
      {std::string("C:\\A\\") + kOmote + "B\\..", "C:\\A"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(full_path(c.path.c_str(), &out)) << c.path;
    EXPECT_EQ(c.full, out) << c.path;
    char buf[kSpecTextSize];
    EXPECT_EQ(1, full_path(c.path.c_str(), buf, sizeof buf)) << c.path;
    EXPECT_EQ(c.full, buf) << c.path;
    expect_unchanged(c.path);
  }
}

TEST_F(FullPath, FailsClearly) {
  // The buffer starts filled, so an empty string afterwards proves that the failing call cleared
  // it. The result needs 9 characters and a NUL, and only 6 bytes are there.
  char small[6] = "zzzzz";
  EXPECT_EQ(0, full_path("C:\\WORK\\X", small, sizeof small));
  EXPECT_STREQ("", small);
  std::string out;
  EXPECT_FALSE(full_path("Q:X", &out));  // relative on a drive that does not exist
}

TEST_F(FullPath, DropLastComponentSkipsDoubleByteBackslash) {
  // A byte search would find the '\' inside kOmote and leave half a character behind.
  std::string out = std::string("C:\\A\\") + kOmote;
  drop_last_component(&out);
  EXPECT_EQ("C:\\A", out);
  out = std::string("C:\\") + kOmote;
  drop_last_component(&out);
  EXPECT_EQ("C:", out);
  out = "C:";
  drop_last_component(&out);
  EXPECT_EQ("C:", out);
}

TEST_F(FullPath, NextComponent) {
  std::string text = std::string("\\AB/") + kOmote + "C\\";
  std::string comp;
  size_t pos = next_component(text.c_str(), 0, &comp);
  EXPECT_EQ("AB", comp);
  pos = next_component(text.c_str(), pos, &comp);
  EXPECT_EQ(std::string(kOmote) + "C", comp);
  // The text ends in a separator, which yields one last empty component; full_path keeps a closing
  // '\' this way.
  pos = next_component(text.c_str(), pos, &comp);
  EXPECT_EQ("", comp);
  EXPECT_EQ(text.size(), pos);
}

TEST_F(FullPath, DriveDirPrefix) {
  std::string out;
  ASSERT_TRUE(drive_dir_prefix('C', &out));
  EXPECT_EQ("\\WORK\\", out);
  ASSERT_TRUE(drive_dir_prefix('d', &out));
  EXPECT_EQ("\\DATA\\", out);
  // Moving D: to its root also selects D:, so the next call goes back to C:.
  ASSERT_EQ(0, change_to_path("D:\\"));
  ASSERT_EQ(0, change_to_path("C:\\WORK"));
  ASSERT_TRUE(drive_dir_prefix('D', &out));
  EXPECT_EQ("\\", out);
  EXPECT_FALSE(drive_dir_prefix('Q', &out));
}

TEST_F(FullPath, IsDirectory) {
  // "OLD" lies below D:\DATA and is not found from C:\WORK, but "D:OLD" is. "Q:" passes untested,
  // while "Q:\X" fails because the drive cannot be read.
  struct Case {
    const char* path;
    bool dir;
  } cases[] = {
      {"C:", true},        {"Q:", true},  // a bare drive is not tested
      {"C:\\", true},      {"D:\\DATA\\OLD", true},
      {"OLD", false},      {"SUB", true},
      {"D:OLD", true},     {"C:\\WORK\\FILE.TXT", false},
      {"C:\\NOSUCH", false}, {"Q:\\X", false},
      {"", false},         {"\\lower\\INNER", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.dir, is_directory(c.path)) << c.path;
    expect_unchanged(c.path);
  }
}

TEST_F(FullPath, AppendSeparator) {
  struct Case {
    const char* path;
    // Only the short root and drive forms are left alone: "C:\WORK\" gets a second '\'.
    const char* after;
  } cases[] = {
      {"\\", "\\"},         {"/", "/"},           {"C:", "C:"},
      {"C:\\", "C:\\"},     {"C:/", "C:/"},       {"C:\\WORK", "C:\\WORK\\"},
      {"", "\\"},           {"A", "A\\"},         {"C:\\WORK\\", "C:\\WORK\\\\"},
  };
  for (const auto& c : cases) {
    std::string s = c.path;
    append_separator(&s);
    EXPECT_EQ(c.after, s) << c.path;
    char buf[kSpecTextSize];
    std::strcpy(buf, c.path);
    EXPECT_EQ(1, append_separator(buf, sizeof buf));
    EXPECT_STREQ(c.after, buf);
  }
  // "ABCD" and its NUL fill all 5 bytes, so one more character cannot fit and the text must stay
  // whole.
  char full[5] = "ABCD";
  EXPECT_EQ(0, append_separator(full, sizeof full));
  EXPECT_STREQ("ABCD", full);
}

}  // namespace
