#include "common/cp932.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp932Test, KnownCharactersBothWays) {
  struct Case { std::string utf8, sjis; } cases[] = {
      {"ABC\\~", "ABC\\~"},                // ASCII as it is, 0x5C and 0x7E too
      {"日本語", "\x93\xfa\x96\x7b\x8c\xea"},
      {"ｱｲ", "\xb1\xb2"},                   // half-width katakana
      {"表", "\x95\x5c"},                   // second byte 0x5C
      {"ソ", "\x83\x5c"},
      {"①", "\x87\x40"},                    // NEC row 13
      {"～", "\x81\x60"},                   // FULLWIDTH TILDE
      {"∥", "\x81\x61"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string out;
    EXPECT_TRUE(utf8_to_cp932(c.utf8, &out));
    EXPECT_EQ(out, c.sjis);
    EXPECT_TRUE(cp932_to_utf8(c.sjis, &out));
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(Cp932Test, DuplicatesEncodeToOneCode) {
  // ¬ and ∵ have NEC and IBM codes; both decode, one encoding is chosen.
  std::string a, b, out;
  ASSERT_TRUE(cp932_to_utf8("\x81\xe6", &a));   // ∵ in the JIS rows
  ASSERT_TRUE(cp932_to_utf8("\x87\x9a", &b));   // ∵ in the NEC row
  EXPECT_EQ(a, b);
  ASSERT_TRUE(utf8_to_cp932(a, &out));
  EXPECT_EQ(out, "\x81\xe6");
  ASSERT_TRUE(cp932_to_utf8("\xfa\x40", &a));   // ⅰ in the IBM rows
  ASSERT_TRUE(utf8_to_cp932(a, &out));
  EXPECT_EQ(out, "\xee\xef");                  // NEC-selected IBM, as Python encodes
}

TEST(Cp932Test, EveryDoubleByteCodeThatDecodesRoundTripsToAUniqueCharacter) {
  int decoded = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8, back, again;
      if (!cp932_to_utf8(code, &utf8)) continue;
      ++decoded;
      ASSERT_TRUE(utf8_to_cp932(utf8, &back)) << lead << " " << trail;
      ASSERT_TRUE(cp932_to_utf8(back, &again));
      EXPECT_EQ(again, utf8);
    }
  }
  EXPECT_GT(decoded, 7000);
}

TEST(Cp932Test, UnconvertibleIsReportedWithItsOffset) {
  struct Case { std::string utf8; size_t offset; std::string done; } to_sjis[] = {
      {"ab\xf0\x9f\x98\x80z", 2, "ab"},       // emoji
      {"caf\xc3\xa9", 3, "caf"},              // é is not in code page 932
      {"x\xe9y", 1, "x"},                      // a Latin-1 byte: invalid UTF-8
      {"\xc0\xaf", 0, ""},                     // overlong
      {"\xed\xa0\x80", 0, ""},                 // surrogate
      {"ok\xe6\x97", 2, "ok"},                 // cut short
  };
  for (const auto& c : to_sjis) {
    SCOPED_TRACE(c.utf8);
    std::string out;
    size_t bad = 99;
    EXPECT_FALSE(utf8_to_cp932(c.utf8, &out, &bad));
    EXPECT_EQ(bad, c.offset);
    EXPECT_EQ(out, c.done);
  }
  struct Back { std::string sjis; size_t offset; } to_utf8[] = {
      {"ab\x81", 2},           // lead byte at the end
      {"a\x81\x20", 1},        // bad trail byte
      {"\x85\x40", 0},         // unassigned code
  };
  for (const auto& c : to_utf8) {
    std::string out;
    size_t bad = 99;
    EXPECT_FALSE(cp932_to_utf8(c.sjis, &out, &bad));
    EXPECT_EQ(bad, c.offset);
  }
}

TEST(Cp932Test, ProgramTextsAreCachedByContent) {
  const std::string& a = cp932_text("起動イメージ");
  EXPECT_EQ(&a, &cp932_text("起動イメージ"));
  char buf[16] = "one";
  EXPECT_EQ(cp932_text(buf), "one");
  std::string("two").copy(buf, 4);
  EXPECT_EQ(cp932_text(buf), "two");
  // Never silently shorter: an unconvertible character shows as '?'.
  EXPECT_EQ(cp932_text("a😀b"), "a?b");
}

}  // namespace
