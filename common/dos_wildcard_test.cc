#include "common/dos_wildcard.h"

#include <gtest/gtest.h>

#include "common/cp932.h"

namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

const MatchCase kCases[] = {
    {"*.*", "README", true},        // DOS: a name without a dot has an empty extension
    {"*.*", "a.b.c", true},
    {"*.*", ".hidden", true},
    {"*", "a.txt", true},
    {"*.TXT", "notes.txt", true},   // case does not matter
    {"*.TXT", "notes.txt.bak", false},
    {"*.TXT", "TXT", false},
    {"A*.*", "ABC", true},
    {"A*.*", "BCA", false},
    {"*.", "README", true},         // only names without extension
    {"*.", "a.txt", false},
    {"?.C", "x.c", true},
    {"?.C", "xy.c", false},
    {"F??.*", "FOO", true},
    {"[abc]*.H", "b1.h", true},
    {"[abc]*.H", "d1.h", false},
    {"[!abc]*", "d", true},
    {"[^abc]*", "a", false},
    {"[a-f]00", "E00", true},
    {"[a-f]00", "g00", false},
    {"x[y", "x[y", true},           // an unclosed '[' is a plain character
    {"*A*B*", "xxAyyBzz", true},
    {"*A*B*", "xxByyAzz", false},
    {"LONGFILENAME.TEXT", "longfilename.text", true},
    {"", "", true},
    {"", "a", false},
};

TEST(NameMatch, Table) {
  for (const MatchCase& c : kCases) {
    EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

TEST(NameMatch, DoubleByteCharactersAreOneCharacter) {
  const std::string hyo = cp932_text("表");  // second byte 0x5C
  const std::string name = cp932_text("表計算.TXT");
  EXPECT_TRUE(dos_wildcard_match("???.TXT", name));
  EXPECT_FALSE(dos_wildcard_match("??.TXT", name));
  EXPECT_TRUE(dos_wildcard_match(hyo + "*", name));
  EXPECT_TRUE(dos_wildcard_match("[" + hyo + "]*.*", name));
  // The trail byte of a double-byte character is no '?'/'a' match of its own.
  EXPECT_FALSE(dos_wildcard_match("*\\*", name));
  // Letters inside double-byte characters are not folded.
  const std::string a_full = cp932_text("Ａ");
  EXPECT_FALSE(dos_wildcard_match(cp932_text("ａ"), a_full));
}

TEST(NameMatch, WildcardDetection) {
  EXPECT_TRUE(has_dos_wildcards("*.TXT"));
  EXPECT_TRUE(has_dos_wildcards("A?"));
  EXPECT_TRUE(has_dos_wildcards("[ab]"));
  EXPECT_FALSE(has_dos_wildcards("FILE.TXT"));
  EXPECT_FALSE(has_dos_wildcards(cp932_text("表")));
}

}  // namespace
