/*
 * Checks the Shift-JIS helpers on bytes that are easy to misread: 0x5C and 0x61 as second halves,
 * a bad trail byte and a lead byte at the end.
 */
#include "common/sjis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SjisTest, ClassesByWalkingFromTheStart) {
  // "a" 表(95 5C) then 81 20 (a lead with a bad trail byte)
  const char text[] = "a\x95\x5c\x81\x20";
  EXPECT_EQ(sjis_class_at(text, 0), SJIS_SINGLE);
  EXPECT_EQ(sjis_class_at(text, 1), SJIS_LEAD);
  EXPECT_EQ(sjis_class_at(text, 2), SJIS_TRAIL);
  EXPECT_EQ(sjis_class_at(text, 3), SJIS_LEAD);
  EXPECT_EQ(sjis_class_at(text, 4), SJIS_INVALID);
  EXPECT_EQ(sjis_class_at(text, 5), SJIS_INVALID);  // the NUL
  EXPECT_EQ(sjis_class_at("\x95", 1), SJIS_INVALID);
}

TEST(SjisTest, UpperCasesSingleBytesOnly) {
  char buf[32];
  to_upper_sjis("abc\x82\x61z\x95", buf);  // 82 61 is a double-byte character
  EXPECT_STREQ(buf, "ABC\x82\x61Z\x95");
  // Source and destination may be one buffer, since each byte is read before it is overwritten.
  char same[] = "work\\sub";
  to_upper_sjis(same, same);
  EXPECT_STREQ(same, "WORK\\SUB");
}

TEST(SjisTest, WhiteSpaceIsTheSixCharacters) {
  for (int c = 0; c < 256; ++c) {
    bool expect = c == 0x20 || (c >= 0x09 && c <= 0x0D);
    // Goes through the char overload, where bytes from 0x80 up may be negative.
    EXPECT_EQ(is_white(static_cast<char>(c)), expect) << c;
  }
}

}  // namespace
