/*
 * Checks that searches respect character boundaries, using a character whose second byte is 0x5C,
 * the code of '\'.
 */
#include "filespec/text_walk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kOmote = "\x95\x5C";  // 表: second byte '\'

// In "A\*\B\*\" the needle occurs at 1 and 5; with from 2 the first is passed over and 5 returned.
TEST(TextWalk, FindCharsOnlyOnCharacterBoundaries) {
  struct Case {
    std::string text;
    const char* needle;
    size_t from;
    size_t at;
  } cases[] = {
      {"C:\\A\\...\\", "\\...\\", 0, 4},
      {"C:\\" + kOmote + "...\\", "\\...\\", 0, kNotFound},
      {"C:\\" + kOmote + "*\\", "\\*\\", 0, kNotFound},
      {kOmote + "\\*\\", "\\*\\", 0, 2},
      {"A\\*\\B\\*\\", "\\*\\", 2, 5},
      {"", "\\", 0, kNotFound},
      {"\x81", "\\", 0, kNotFound},  // a lead byte at the very end
  };
  for (const auto& c : cases) EXPECT_EQ(c.at, find_chars(c.text.c_str(), c.needle, c.from)) << c.text;
}

TEST(TextWalk, LastSingleAndEnding) {
  // The bytes are 41 5C 95 5C: the last 5C, at index 3, is half of a character, so the answer is
  // 1.
  EXPECT_EQ(1u, find_last_single_of(("A\\" + kOmote).c_str(), "\\"));
  EXPECT_EQ(kNotFound, find_last_single_of(kOmote.c_str(), "\\"));
  EXPECT_EQ(1u, find_last_single_of("C:X", "\\/:"));
  EXPECT_FALSE(ends_with_single_of(("A\\" + kOmote).c_str(), "\\"));
  EXPECT_TRUE(ends_with_single_of((kOmote + "\\").c_str(), "\\"));
  EXPECT_FALSE(ends_with_single_of("", "\\"));
  EXPECT_EQ(2u, char_size_at(kOmote.c_str(), 0));
  // With nothing after it, a lead byte counts as one byte.
  EXPECT_EQ(1u, char_size_at("\x81", 0));
}

}  // namespace
