#include "common/utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16Test, RoundTripsThroughUtf8) {
  struct Row {
    const char* utf8;
    std::string utf16le;
  } rows[] = {
      {"A", std::string("A\0", 2)},
      {"\xE6\x97\xA5", std::string("\xE5\x65", 2)},                    // U+65E5
      {"\xF0\x9F\x8E\x89", std::string("\x3C\xD8\x89\xDF", 4)},        // U+1F389, a pair
  };
  for (const Row& r : rows) {
    std::string w;
    ASSERT_TRUE(utf8_to_utf16le(r.utf8, &w)) << r.utf8;
    EXPECT_EQ(w, r.utf16le);
    uint32_t cp = 0;
    size_t units = decode_utf16le(w, 0, &cp);
    EXPECT_EQ(units, w.size() / 2);
  }
}

TEST(Utf16Test, BrokenFormsAreRefused) {
  std::string w;
  EXPECT_FALSE(utf8_to_utf16le("\xED\xA0\x80", &w));  // a surrogate written as UTF-8
  EXPECT_FALSE(utf8_to_utf16le("\xC0\xAF", &w));      // overlong
  uint32_t cp;
  EXPECT_EQ(decode_utf16le(std::string("\x00\xDC", 2), 0, &cp), 0u);         // lone low
  EXPECT_EQ(decode_utf16le(std::string("\x00\xD8", 2), 0, &cp), 0u);         // high at the end
  EXPECT_EQ(decode_utf16le(std::string("\x00\xD8" "A\0", 4), 0, &cp), 0u);   // high, then no low
}

}  // namespace
