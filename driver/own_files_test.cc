#include "driver/own_files.h"

#include <gtest/gtest.h>

#include "platform/dosview/drives.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

TEST(ArchiveFileName, LzhOnlyWithoutExtension) {
  EXPECT_EQ(archive_file_name("UPDATE"), "UPDATE.LZH");
  EXPECT_EQ(archive_file_name("C:\\OUT\\B"), "C:\\OUT\\B.LZH");
  EXPECT_EQ(archive_file_name("B.ARC"), "B.ARC");
  // The dot belongs to a folder name, so the archive still counts as having no extension.
  EXPECT_EQ(archive_file_name("C:\\A.D\\B"), "C:\\A.D\\B.LZH");
}

TEST(OwnFiles, SameFileUnderAnySpellingOnly) {
  testutil::TempTree t;
  t.mkdir("work");
  t.mkdir("data");
  t.write("work/_TEMP_.DAT", "");
  testutil::map_drives("C=" + t.path(), t.at("data"));
  OwnFiles own;
  own.add("C:\\work\\_TEMP_.DAT");
  own.add("C:\\work\\_LHA_.RES");  // not made yet
  own.add("UPDATE.LZH");           // in the current directory
  const struct {
    const char* entry;
    bool own;
  } cases[] = {
      {"C:\\work\\_TEMP_.DAT", true},   {"c:\\WORK\\_temp_.dat", true},
      {"\\work\\.\\_TEMP_.DAT", true},  {"..\\work\\_TEMP_.DAT", true},
      {"C:\\work\\_LHA_.RES", true},    {"UPDATE.LZH", true},
      {"C:\\data\\UPDATE.LZH", true},   {"C:\\data\\_TEMP_.DAT", false},
      {"C:\\work\\OTHER.DAT", false},   {"C:\\work\\UPDATE.LZH", false},
      {"C:\\nowhere\\x\\_TEMP_.DAT", false},
      // Ends in an own name, but its last component is longer: a letter, or
      // a double-byte character whose second byte is a backslash.
      {"C:\\work\\X_TEMP_.DAT", false}, {"C:\\work\\\x95\\_TEMP_.DAT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(own.names_own_file(c.entry), c.own) << c.entry;
  testutil::map_drives("C=/", "/");
}

}  // namespace
