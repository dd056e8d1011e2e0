#include "filespec/markers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filespec/text_walk.h"

namespace {

struct SplitCase {
  const char* value;
  int result;
  const char* text;
  const char* sub_path;
  int one_level;
  int sub_one_level;
};

// Runs both steps as the callers do; text/sub_path are checked only on success.
int split(const char* value, FileSpec* spec) {
  std::memset(spec, 0, sizeof *spec);
  std::strcpy(spec->raw, value);
  if (!collapse_one_level(value, spec)) return 0;
  return split_recursion_marker(spec);
}

TEST(Markers, SplitTable) {
  const SplitCase cases[] = {
      {"C:\\WORK\\...\\", 1, "C:\\WORK\\*.*", "\\", 0, 0},
      {"C:\\WORK\\...\\SUB", 1, "C:\\WORK\\", "\\SUB\\", 0, 0},
      {"C:\\WORK\\...\\SUB\\", 1, "C:\\WORK\\*.*", "\\SUB\\", 0, 0},
      {"C:\\WORK\\...\\SUB\\*.TXT", 1, "C:\\WORK\\*.TXT", "\\SUB\\", 0, 0},
      {"C:\\WORK\\...\\*", 1, "C:\\WORK\\", "\\*\\", 0, 0},
      {"C:\\WORK\\...\\A\\*\\B", 1, "C:\\WORK\\", "\\A\\B\\", 0, 1},
      {"C:\\WORK\\...\\*.TXT", 0, nullptr, nullptr, 0, 0},
      {"C:\\WORK\\...\\*\\", 0, nullptr, nullptr, 0, 0},
      {"X\\...\\*\\Y", 0, nullptr, nullptr, 0, 0},
      // no markers: unchanged
      {"C:\\WORK\\*.TXT", 1, "C:\\WORK\\*.TXT", "", 0, 0},
      {"work\\sub", 1, "work\\sub", "", 0, 0},
      {"", 1, "", "", 0, 0},
      {"C:\\WORK\\..\\X", 1, "C:\\WORK\\..\\X", "", 0, 0},
      // three dots that are no marker
      {"C:\\WORK...", 0, nullptr, nullptr, 0, 0},
      {"...\\X", 0, nullptr, nullptr, 0, 0},
      {"C:\\...X", 0, nullptr, nullptr, 0, 0},
      {"C:\\A....\\B", 0, nullptr, nullptr, 0, 0},
      // only the first recursion marker counts
      {"C:\\A\\...\\B\\...\\C", 1, "C:\\A\\", "\\B\\...\\C\\", 0, 0},
      // one-level markers before and after the recursion marker
      {"C:\\USERS\\*\\DOCS", 1, "C:\\USERS\\DOCS", "", 1, 0},
      {"C:\\USERS\\*\\DOCS\\*\\X", 1, "C:\\USERS\\DOCS\\*\\X", "", 1, 0},
      {"\\*\\X", 1, "\\X", "", 1, 0},
      {"C:\\*\\", 1, "C:\\", "", 1, 0},
      {"C:\\U\\*\\W\\...\\S\\*\\T\\", 1, "C:\\U\\W\\*.*", "\\S\\T\\", 1, 1},
      // the tail is upper-cased, the head keeps its case
      {"c:\\work\\...\\sub\\x.txt", 1, "c:\\work\\x.txt", "\\SUB\\", 0, 0},
      {"C:\\WORK\\...\\SUB/", 1, "C:\\WORK\\*.*", "\\SUB/", 0, 0},
  };
  for (const auto& c : cases) {
    FileSpec spec;
    int got = split(c.value, &spec);
    EXPECT_EQ(c.result, got) << c.value;
    EXPECT_STREQ(c.value, spec.raw) << "raw stays as given";
    if (got != 1 || c.result != 1) continue;
    EXPECT_STREQ(c.text, spec.text) << c.value;
    EXPECT_STREQ(c.sub_path, spec.sub_path) << c.value;
    EXPECT_EQ(c.one_level, spec.one_level) << c.value;
    EXPECT_EQ(c.sub_one_level, spec.sub_one_level) << c.value;
  }
}

TEST(Markers, CombinedMarkerLeavesRecordUntouched) {
  FileSpec spec;
  std::memset(&spec, 0x5A, sizeof spec);
  EXPECT_EQ(0, collapse_one_level("C:\\A\\...\\*\\B", &spec));
  EXPECT_EQ(0x5A, static_cast<unsigned char>(spec.text[0]));
  EXPECT_EQ(0x5A5A, spec.one_level);
}

TEST(Markers, ValueLongerThanRecordIsRefusedNotCut) {
  FileSpec spec{};
  std::string fits(kSpecTextSize - 1, 'A');
  EXPECT_EQ(1, collapse_one_level(fits.c_str(), &spec));
  EXPECT_EQ(fits, spec.text);
  std::memset(&spec, 0, sizeof spec);
  std::string too_long(kSpecTextSize, 'A');
  EXPECT_EQ(0, collapse_one_level(too_long.c_str(), &spec));
  EXPECT_STREQ("", spec.text);
}

TEST(Markers, SplitClearsSubPathOfReusedRecord) {
  FileSpec spec{};
  std::strcpy(spec.sub_path, "\\OLD\\");
  std::strcpy(spec.text, "C:\\X");
  EXPECT_EQ(1, split_recursion_marker(&spec));
  EXPECT_STREQ("", spec.sub_path);
}

// A double-byte character whose second byte is '\' (0x5C) or a letter
// never forms a separator or a marker.
TEST(Markers, DoubleByteCharactersNeverMatch) {
  FileSpec spec;
  // "表" = 95 5C: "表*\X" has no one-level marker.
  std::string v = std::string("C:\\") + "\x95\x5C" + "*\\X";
  EXPECT_EQ(1, split(v.c_str(), &spec));
  EXPECT_EQ(v, spec.text);
  EXPECT_EQ(0, spec.one_level);
  // "表...\" has no recursion marker, but still three dots: refused.
  v = std::string("C:\\") + "\x95\x5C" + "...\\X";
  EXPECT_EQ(0, split(v.c_str(), &spec));
  // A real marker after a double-byte name; the tail keeps the character.
  v = std::string("C:\\") + "\x95\x5C" + "\\...\\" + "\x95\x5C" + "a\\";
  EXPECT_EQ(1, split(v.c_str(), &spec));
  EXPECT_EQ(std::string("C:\\") + "\x95\x5C" + "\\*.*", spec.text);
  EXPECT_EQ(std::string("\\") + "\x95\x5C" + "A\\", spec.sub_path);
  // A directory name ending in "表" still gets its closing backslash.
  v = std::string("C:\\W\\...\\") + "\x95\x5C";
  EXPECT_EQ(1, split(v.c_str(), &spec));
  EXPECT_EQ(std::string("\\") + "\x95\x5C" + "\\", spec.sub_path);
  // lead byte + 'a': the 'a' is a trail byte and is not upper-cased.
  v = std::string("C:\\W\\...\\") + "\x82" + "a" + "b";
  EXPECT_EQ(1, split(v.c_str(), &spec));
  EXPECT_EQ(std::string("\\") + "\x82" + "aB\\", spec.sub_path);
}

struct PrefixCase {
  const char* text;
  const char* prefix;
  size_t name_at;
};

TEST(Markers, SplitDirPrefixTable) {
  const std::string omote = "\x95\x5C";
  const std::string in_dbcs = "A\\" + omote;       // the last '\' is a trail byte
  const std::string dbcs_tail = omote + "\\N.TXT";
  const PrefixCase cases[] = {
      {"C:FILE.TXT", "C:", 2},
      {"A/B\\C", "A/B\\", 4},
      {"NAME", "", 0},
      {"C:\\WORK\\", "C:\\WORK\\", 8},
      {"", "", 0},
      {"\\", "\\", 1},
      {"TMP:X", "TMP:", 4},
      {in_dbcs.c_str(), "A\\", 2},
      {dbcs_tail.c_str(), "\x95\x5C\\", 3},
      {"\x95\x5C", "", 0},
  };
  for (const auto& c : cases) {
    std::string prefix;
    EXPECT_EQ(c.name_at, split_dir_prefix(&prefix, c.text)) << c.text;
    EXPECT_EQ(c.prefix, prefix) << c.text;
    char buf[kSpecTextSize];
    EXPECT_EQ(c.name_at, split_dir_prefix(buf, sizeof buf, c.text)) << c.text;
    EXPECT_STREQ(c.prefix, buf) << c.text;
  }
}

TEST(Markers, SplitDirPrefixRefusesSmallBuffer) {
  char buf[4] = "zzz";
  EXPECT_EQ(kNotFound, split_dir_prefix(buf, sizeof buf, "C:\\WORK\\X"));
  EXPECT_STREQ("", buf);
  EXPECT_EQ(3u, split_dir_prefix(buf, sizeof buf, "C:\\X"));
  EXPECT_STREQ("C:\\", buf);
}

}  // namespace
