/*
 * Table-driven checks of abbreviations, the NO prefix and the number ranges. The out-variables
 * start with values that a success in the same table does not give, so a write on failure would
 * show.
 */
#include "cli/keywords.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Five of these begin with R, so "R" is ambiguous while "rn" and "RE" each fit one keyword.
const char* const kSortKeys[] = {"NAME", "RNAME", "EXT", "REXT", "TIME", "RTIME", "SIZE", "RSIZE", "DIR", "RDIR"};
// TODAY and TOMORROW share "TO"; the third letter decides between them.
const char* const kDateKeys[] = {"YESTERDAY", "TODAY", "TOMORROW"};

struct KeywordCase {
  const char* const* list;
  int16_t count;
  const char* text;
  StatusCode result;
  int16_t index;
  int16_t negated;
};

// Failure rows carry -1 in both last columns, the starting value of the out-variables. "NO"
// appears twice: with ten keywords the empty remainder matches them all, with a count of 1 it
// matches just NAME.
const KeywordCase kKeywordCases[] = {
    {kSortKeys, 10, "N", 1, 0, 0},  // "N" alone is no NO prefix
    {kSortKeys, 10, "rn", 1, 1, 0},
    {kSortKeys, 10, "RE", 1, 3, 0},
    {kSortKeys, 10, "R", STS_AMBOPT, -1, -1},
    {kSortKeys, 10, "noname", 1, 0, 1},
    {kSortKeys, 10, "NOrdir", 1, 9, 1},
    {kSortKeys, 10, "NO", STS_AMBOPT, -1, -1},
    {kSortKeys, 1, "NO", 1, 0, 1},
    {kSortKeys, 10, "X", STS_INVVALUE, -1, -1},
    {kSortKeys, 10, "NAMES", STS_INVVALUE, -1, -1},
    {kSortKeys, 10, "SIZE", 1, 6, 0},
    {kDateKeys, 3, "T", STS_AMBOPT, -1, -1},
    {kDateKeys, 3, "TO", STS_AMBOPT, -1, -1},
    {kDateKeys, 3, "TOD", 1, 1, 0},
    {kDateKeys, 3, "tomorrow", 1, 2, 0},
    {kDateKeys, 3, "Y", 1, 0, 0},
};

TEST(KeywordLookup, Cases) {
  for (const KeywordCase& c : kKeywordCases) {
    int16_t index = -1;
    int16_t negated = -1;
    EXPECT_EQ(keyword_lookup(c.list, c.count, c.text, &index, &negated), c.result) << c.text;
    // The out-fields are written only on success.
    EXPECT_EQ(index, c.index) << c.text;
    EXPECT_EQ(negated, c.negated) << c.text;
  }
}

TEST(KeywordLookup, ExactMatchHasNoPreference) {
  // "DIR" matches both entries, while "DIRS" is too long for the first and finds the second.
  const char* const list[] = {"DIR", "DIRS"};
  int16_t index = 0, negated = 0;
  EXPECT_EQ(keyword_lookup(list, 2, "DIR", &index, &negated), STS_AMBOPT);
  EXPECT_EQ(keyword_lookup(list, 2, "DIRS", &index, &negated), 1);
  EXPECT_EQ(index, 1);
}

struct ShortCase {
  const char* text;
  StatusCode result;
  int16_t value;
};

// Rows that fail expect 7, the value set before the call. Signs and blanks are refused like any
// other non-digit, and the twenty nines already fail at the tenth digit.
const ShortCase kShortCases[] = {
    {"12", STS_NORMAL, 12},     {"0012", STS_NORMAL, 12},    {"32767", STS_NORMAL, 32767},
    {"32768", STS_INVVALUE, 7}, {"-1", STS_INVVALUE, 7},     {"+5", STS_INVVALUE, 7},
    {" 1", STS_INVVALUE, 7},    {"1A", STS_INVVALUE, 7},     {"", STS_NORMAL, 0},
    {"\xb1", STS_INVVALUE, 7},  {"99999999999999999999", STS_INVVALUE, 7},
};

TEST(TextToShort, Cases) {
  for (const ShortCase& c : kShortCases) {
    int16_t value = 7;
    EXPECT_EQ(text_to_short(c.text, &value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Tests each limit and the number just above it. Classes 4 and 9 have no range of their own, so
// there the limit of the digit loop, 2147483647, decides: "70000" passes and "4294967296" fails.
// Leading zeros do not count towards it.
TEST(TextToNumber, RangeClasses) {
  struct Case {
    const char* text;
    int16_t range_class;
    StatusCode result;
  } cases[] = {
      {"32767", 0, STS_NORMAL},       {"32768", 0, STS_INVVALUE},     {"65535", 1, STS_NORMAL},
      {"65536", 1, STS_INVVALUE},     {"32768", 2, STS_INVVALUE},     {"65535", 3, STS_NORMAL},
      {"65536", 3, STS_INVVALUE},     {"2147483647", 4, STS_NORMAL},  {"2147483647", 5, STS_NORMAL},
      {"2147483648", 5, STS_INVVALUE}, {"2147483648", 4, STS_INVVALUE}, {"4294967296", 9, STS_INVVALUE},
      {"000000000000000000001", 5, STS_NORMAL}, {"70000", 9, STS_NORMAL},
  };
  for (const Case& c : cases) {
    // No text can give -5, since a sign is refused.
    int32_t value = -5;
    StatusCode r = text_to_number(c.text, c.range_class, &value);
    EXPECT_EQ(r, c.result) << c.text << " class " << c.range_class;
    if (r != STS_NORMAL) {
      EXPECT_EQ(value, -5);
    }
  }
  // The loop above compares the status of good rows but not their number, so the largest one is
  // checked here.
  int32_t value = 0;
  ASSERT_EQ(text_to_number("2147483647", 5, &value), STS_NORMAL);
  EXPECT_EQ(value, INT32_MAX);
}

}  // namespace
