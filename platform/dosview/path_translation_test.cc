/*
 * Checks path translation in both directions against real files in a temporary tree, with C: and
 * D: mapped to two of its folders. Most tests create entries, translate a path and compare it with
 * the exact expected spelling; several send a DOS form back to see that it reaches the same file.
 * Current directories matter too, since relative paths start from them.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/cp932.h"
#include "platform/dosview/drives.h"
#include "platform/files/files.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

using testutil::TempTree;

class PathTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.mkdir("c/dir");
    t_.mkdir("d");
    testutil::map_drives("C=" + t_.at("c") + ";D=" + t_.at("d"), t_.at("c"));
  }
  void TearDown() override { testutil::map_drives("C=/", "/"); }

  // A failed translation reads as "(none)", which no successful one can give, so failures fit in
  // the same comparisons as paths.
  std::string host(const std::string& dos) {
    std::string h;
    return dos_to_host(dos, &h) ? h : "(none)";
  }
  std::string dos(const std::string& host_path) {
    std::string d;
    return host_to_dos(host_path, &d) ? d : "(none)";
  }

  TempTree t_;
};

TEST_F(PathTranslationTest, DosPathsToHost) {
  t_.write("c/dir/File.txt", "");
  t_.write("d/x.dat", "");
  // D:X.DAT starts at D:'s current directory, here its root, and the ".." parts of D:\..\.. stop
  // at that root instead of climbing into the tree above.
  struct Case { const char* dos; std::string host; } cases[] = {
      {"C:\\DIR\\FILE.TXT", t_.at("c/dir/File.txt")},
      {"c:/dir/file.txt", t_.at("c/dir/File.txt")},
      {"DIR\\NEW.TXT", t_.at("c/dir/NEW.TXT")},   // missing last: as written
      {"D:X.DAT", t_.at("d/x.dat")},
      {"\\", t_.at("c")},
      {"D:\\..\\..", t_.at("d")},
      {"C:\\DIR\\.\\..\\DIR\\", t_.at("c/dir")},
      {"NOSUCH\\X.TXT", "(none)"},                // missing directory
      {"DIR\\FILE.TXT\\X", "(none)"},             // a file is no directory
      {"Q:\\X", "(none)"},                        // no such drive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(host(c.dos), c.host);
  }
}

TEST_F(PathTranslationTest, ExactCaseWinsElseFirstInByteOrder) {
  t_.write("c/dir/readme", "lower");
  t_.write("c/dir/README", "upper");
  t_.write("c/dir/ReadMe", "mixed");
  EXPECT_EQ(host("DIR\\README"), t_.at("c/dir/README"));
  EXPECT_EQ(host("DIR\\readme"), t_.at("c/dir/readme"));
  // No exact match: "README" < "ReadMe" < "readme" in byte order.
  EXPECT_EQ(host("DIR\\rEADME"), t_.at("c/dir/README"));
}

TEST_F(PathTranslationTest, HostToDosUsesClosestDrive) {
  // D and E name the same folder, and the earlier letter is expected; C at / contains it too, but
  // less closely.
  testutil::map_drives("C=/;D=" + t_.at("d") + ";E=" + t_.at("d"), t_.at("c"));
  EXPECT_EQ(dos(t_.at("d") + "/sub/f.txt"), "D:\\sub\\f.txt");
  EXPECT_EQ(dos(t_.at("d")), "D:\\");
  EXPECT_EQ(dos("/usr/./bin/../lib"), "C:\\usr\\lib");
  EXPECT_EQ(dos("relative/x"), "(none)");
  testutil::map_drives("C=" + t_.at("c"), t_.at("c"));
  EXPECT_EQ(dos("/etc/passwd"), "(none)");
}

TEST_F(PathTranslationTest, JapaneseNamesBothWays) {
  t_.write("c/dir/日本語.txt", "x");
  const std::string sjis = cp932_text("日本語.txt");
  std::string form;
  ASSERT_TRUE(host_name_to_dos("日本語.txt", &form));
  EXPECT_EQ(form, sjis);
  EXPECT_EQ(host("C:\\DIR\\" + sjis), t_.at("c/dir/日本語.txt"));
  EXPECT_EQ(dos(t_.at("c/dir/日本語.txt")), "C:\\dir\\" + sjis);
  EXPECT_TRUE(file_exists(("DIR\\" + cp932_text("日本語.TXT")).c_str()));
  // A name whose second byte is '\' (表 is 0x95 0x5C) stays one name.
  t_.mkdir("c/表");
  const std::string hyo = cp932_text("表");
  ASSERT_EQ(hyo, "\x95\x5c");
  // Taken as a separator, the 0x5C would cut the name down to a lone 0x95, and no such folder
  // exists.
  ASSERT_EQ(change_to_path(("\\" + hyo).c_str()), 0);
  EXPECT_EQ(std::string(full_current_dir(0)), "C:\\" + hyo);
  EXPECT_EQ(host("NEW"), t_.at("c/表/NEW"));
}

TEST_F(PathTranslationTest, NewNamesAreCreatedAsUtf8) {
  // Nothing by this name exists, so the last component is kept as given, but its cp932 bytes must
  // come out as UTF-8.
  EXPECT_EQ(host("DIR\\" + cp932_text("新規.TXT")), t_.at("c/dir/新規.TXT"));
}

TEST_F(PathTranslationTest, UnconvertibleHostNamesRoundTrip) {
  // The first name is not valid UTF-8; the other two are, but hold characters that cp932 lacks.
  // All end up in one folder, so each form must lead to its own file.
  const std::string names[] = {"caf\xe9", "smile\xf0\x9f\x98\x80.txt", "caf\xc3\xa9"};
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    t_.write("c/dir/" + n, "x");
    std::string form;
    ASSERT_TRUE(host_name_to_dos(n, &form));
    EXPECT_EQ(host("C:\\DIR\\" + form), t_.at("c/dir/" + n));
    EXPECT_EQ(dos(t_.at("c/dir/" + n)), "C:\\dir\\" + form);
    EXPECT_TRUE(file_exists(("DIR\\" + form).c_str()));
  }
}

TEST_F(PathTranslationTest, EveryNameHasAFormThatLeadsBack) {
  std::string form = "unchanged";
  for (const char* none : {"", ".", ".."}) EXPECT_FALSE(host_name_to_dos(none, &form)) << none;
  EXPECT_EQ(form, "unchanged");
  ASSERT_TRUE(host_name_to_dos("back\\slash", &form));
  EXPECT_EQ(form, "back{5C}slash");
  // A folder with a stand-in is a path like any other, both ways.
  t_.write("c/caf\xe9/sub/f.txt", "x");
  EXPECT_EQ(dos(t_.at("c/caf\xe9/sub")), "C:\\caf{E9}\\sub");
  // The hex digits match without regard to case, as the letters around them do.
  EXPECT_EQ(host("C:\\CAF{e9}\\SUB\\F.TXT"), t_.at("c/caf\xe9/sub/f.txt"));
  ASSERT_EQ(change_to_path("\\caf{E9}\\sub"), 0);
  EXPECT_EQ(std::string(full_current_dir(0)), "C:\\caf{E9}\\sub");
  EXPECT_EQ(host("NEW"), t_.at("c/caf\xe9/sub/NEW"));
  ASSERT_EQ(change_to_path("\\"), 0);
}

TEST_F(PathTranslationTest, NamesMeetingIgnoringCaseStayApart) {
  // README comes first in byte order and keeps its name; readme, equal to it ignoring case, gets
  // ~2.
  t_.write("c/pair/README", "1");
  t_.write("c/pair/readme", "2");
  EXPECT_EQ(dos(t_.at("c/pair/README")), "C:\\pair\\README");
  EXPECT_EQ(dos(t_.at("c/pair/readme")), "C:\\pair\\readme~2");
  EXPECT_EQ(host("C:\\PAIR\\README~2"), t_.at("c/pair/readme"));
  EXPECT_EQ(host("C:\\PAIR\\readme"), t_.at("c/pair/readme"));  // an exact name first
  // No entry has this exact spelling, and ignoring case it equals the form README, not readme~2.
  EXPECT_EQ(host("C:\\PAIR\\Readme"), t_.at("c/pair/README"));
  // A name that arrives later is found by its stand-in too.
  t_.write("c/pair/a:b", "3");
  // ':' is 0x3A, hence {3A}. Forms kept from the lookups above would lack this file, so it is
  // found only if the folder is read again.
  EXPECT_EQ(host("C:\\PAIR\\A{3A}B"), t_.at("c/pair/a:b"));
}

}  // namespace
