/*
 * Feeds exclusion values to validate_exclusion and compares the fields it fills, then checks the
 * length limit and canonicalize_exclusion by itself. validate() plays the caller: it clears the
 * record and fills raw before the call. Paths resolve against the mapped drives, with C:\WORK and
 * D:\DATA as their current directories, and expect_unchanged checks that the drives are left as
 * they were.
 */
#include "filespec/exclusion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filespec/drive_fixture_test.h"
#include "filespec/resolve.h"

namespace {

class Exclusion : public DriveFixture {
 protected:
  int validate(const std::string& value, ExcludeSpec* spec) {
    std::memset(spec, 0, sizeof *spec);
    // The cleared last byte keeps raw ended by a NUL when the value is cut at 80 characters.
    std::strncpy(spec->raw, value.c_str(), sizeof spec->raw - 1);
    return validate_exclusion(host_, value.c_str(), spec);
  }
};

// Rows with result 0 leave the other fields blank, since the loop does not compare them.
struct ExclusionCase {
  std::string value;
  int result;
  std::string text;
  std::string dir_part;
  std::string name_pattern;
  int name_only;
  int all_files;
  int one_level;
  std::string sub_path;
};

TEST_F(Exclusion, Table) {
  c_.mkdir("TEMP");
  set_env("ZBT_X", "C:\\TEMP");
  const ExclusionCase cases[] = {
      {"*.BAK", 1, "*.BAK", "", "*.BAK", 1, 0, 1, ""},
      {"*.*", 1, "*.*", "", "*.*", 1, 1, 1, ""},
      {"TEMP", 1, "TEMP", "", "TEMP", 1, 0, 1, ""},        // a bare name, though TEMP exists
      {"file.bak", 1, "file.bak", "", "file.bak", 1, 0, 1, ""},  // keeps its case
      {"C:\\TEMP", 1, "C:\\TEMP\\*.*", "C:\\TEMP\\", "*.*", 0, 1, 0, ""},
      {"c:\\temp\\*.bak", 1, "C:\\TEMP\\*.BAK", "C:\\TEMP\\", "*.BAK", 0, 0, 0, ""},
      {"C:", 1, "C:\\WORK\\*.*", "C:\\WORK\\", "*.*", 0, 1, 0, ""},
      {"C:\\", 1, "C:\\*.*", "C:\\", "*.*", 0, 1, 0, ""},
      {"\\", 1, "C:\\*.*", "C:\\", "*.*", 0, 1, 0, ""},
      {"C:\\WORK\\...\\", 1, "C:\\WORK\\*.*", "C:\\WORK\\", "*.*", 0, 1, 0, "\\"},
      {"C:\\WORK\\...\\SUB\\*.OBJ", 1, "C:\\WORK\\*.OBJ", "C:\\WORK\\", "*.OBJ", 0, 0, 0, "\\SUB\\"},
      {"C:\\WORK\\*\\*.OBJ", 1, "C:\\WORK\\*.OBJ", "C:\\WORK\\", "*.OBJ", 0, 0, 1, ""},
      {"D:OLD", 1, "D:\\DATA\\OLD\\*.*", "D:\\DATA\\OLD\\", "*.*", 0, 1, 0, ""},
      {"D:\\DATA\\..\\DATA\\OLD\\X.TXT", 1, "D:\\DATA\\OLD\\X.TXT", "D:\\DATA\\OLD\\", "X.TXT", 0, 0, 0, ""},
      {"SUB\\*.TMP", 1, "C:\\WORK\\SUB\\*.TMP", "C:\\WORK\\SUB\\", "*.TMP", 0, 0, 0, ""},
      {"ZBT_X:\\*.BAK", 1, "C:\\TEMP\\*.BAK", "C:\\TEMP\\", "*.BAK", 0, 0, 0, ""},
      {"ZBT_X:", 1, "C:\\TEMP\\*.*", "C:\\TEMP\\", "*.*", 0, 1, 0, ""},
      {"\\lower", 1, "C:\\lower\\*.*", "C:\\lower\\", "*.*", 0, 1, 0, ""},
      {std::string("\\") + kOmote, 1, std::string("C:\\") + kOmote + "\\*.*",
       std::string("C:\\") + kOmote + "\\", "*.*", 0, 1, 0, ""},
      // rejected
      {"C:\\...\\*.TMP", 0, "", "", "", 0, 0, 0, ""},
      {"C:\\NOSUCH\\*.TMP", 0, "", "", "", 0, 0, 0, ""},
      {"C:\\WORK\\...\\*\\", 0, "", "", "", 0, 0, 0, ""},
      {"C:\\WORK...", 0, "", "", "", 0, 0, 0, ""},
      {"Q:\\X", 0, "", "", "", 0, 0, 0, ""},
      {"ZBT_UNSET:\\X", 0, "", "", "", 0, 0, 0, ""},
      {"C:\\WORK\\ABCDEFGHIJKLM", 0, "", "", "", 0, 0, 0, ""},
      {std::string(kSpecTextSize, 'A'), 0, "", "", "", 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    ExcludeSpec spec;
    int got = validate(c.value, &spec);
    EXPECT_EQ(c.result, got) << c.value;
    expect_unchanged(c.value);
    // After a rejection the record may be half filled, so its fields say nothing.
    if (got != 1 || c.result != 1) continue;
    EXPECT_EQ(c.text, spec.text) << c.value;
    EXPECT_EQ(c.dir_part, spec.dir_part) << c.value;
    EXPECT_EQ(c.name_pattern, spec.name_pattern) << c.value;
    EXPECT_EQ(c.name_only, spec.name_only) << c.value;
    EXPECT_EQ(c.all_files, spec.all_files) << c.value;
    EXPECT_EQ(c.one_level, spec.one_level) << c.value;
    EXPECT_EQ(c.sub_path, spec.sub_path) << c.value;
    EXPECT_EQ(c.value.substr(0, kSpecTextSize - 1), spec.raw) << "raw is the caller's";
  }
}

TEST_F(Exclusion, CanonicalFormThatDoesNotFitIsRejected) {
  // "C:\D7" and six levels of 12 make 77 characters: the directory resolves,
  // but with "\*.*" it would need 81.
  std::string host = "D7";
  std::string dos = "C:\\D7";
  for (int i = 0; i < 6; ++i) {
    host += "/ABCDEFGHIJK";
    dos += "\\ABCDEFGHIJK";
  }
  ASSERT_EQ(77u, dos.size());
  c_.mkdir(host);
  char out[kSpecTextSize];
  // The path alone resolves, so the rejection below comes from the added pattern.
  ASSERT_EQ(RESOLVED_DIRECTORY, resolve_spec(host_, dos.c_str(), out, sizeof out));
  ExcludeSpec spec;
  EXPECT_EQ(0, validate(dos, &spec)) << dos;
  // Two characters more make 79, and as B is no directory here, nothing is appended.
  EXPECT_EQ(1, validate(dos + "\\B", &spec)) << dos;
  EXPECT_EQ(dos + "\\B", spec.text);
  expect_unchanged("long exclusion");
}

TEST_F(Exclusion, CanonicalizeExclusionOnFileSpec) {
  FileSpec spec{};
  std::strcpy(spec.text, "C:\\WORK");
  EXPECT_EQ(1, canonicalize_exclusion(&spec));
  EXPECT_STREQ("C:\\WORK\\*.*", spec.text);
  // NEW.TXT is no directory, so the path is folded but gets no pattern.
  std::strcpy(spec.text, "C:\\WORK\\SUB\\..\\NEW.TXT");
  EXPECT_EQ(1, canonicalize_exclusion(&spec));
  EXPECT_STREQ("C:\\WORK\\NEW.TXT", spec.text);
  // The root already ends in a separator, so no second one is put before *.*.
  std::strcpy(spec.text, "C:\\");
  EXPECT_EQ(1, canonicalize_exclusion(&spec));
  EXPECT_STREQ("C:\\*.*", spec.text);
  expect_unchanged("canonicalize");
}

}  // namespace
