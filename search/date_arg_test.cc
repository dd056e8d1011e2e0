#include "search/date_arg.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

namespace {

LocalDate today{};  // what set_today fixed

class DateArgs : public ::testing::Test {
 protected:
  void set_today(int year, int month, int day) { today = LocalDate{year, month, day}; }
};

struct Case {
  const char* text;
  StatusCode result;
  DateArg date;  // checked when result is 1
};

void check(const Case& c, const char* today_text) {
  std::string text = c.text;
  DateArg d{-1, -1, -1};
  StatusCode r = parse_date_arg(text.data(), today, &d);
  EXPECT_EQ(r, c.result) << c.text << " on " << today_text;
  if (r == 1 && c.result == 1) {
    EXPECT_EQ(d.year, c.date.year) << c.text << " on " << today_text;
    EXPECT_EQ(d.month, c.date.month) << c.text << " on " << today_text;
    EXPECT_EQ(d.day, c.date.day) << c.text << " on " << today_text;
  }
}

TEST_F(DateArgs, TypedDates) {
  // The 20th exists in every month, so a borrowed day cannot be what makes a row fail here.
  set_today(2026, 12, 20);
  // Empty fields come from today: "--15" keeps 26 and 12, "95--" keeps 12 and 20. "95-01" lacks
  // its second hyphen, while "95-01-01-01" leaves "01-01" as the day, which is not a number. The
  // bytes \x82\xa0 are not ASCII letters, so they go to the date parser and give STS_INVTIME
  // rather than a keyword status. 32767 is the largest int16_t, so 32768 no longer fits the year.
  const Case cases[] = {
      {"95-02-29", STS_INVTIME, {}},
      {"96-02-29", 1, {96, 2, 29}},
      {"00-02-29", 1, {0, 2, 29}},
      {"99-12-31", 1, {99, 12, 31}},
      {"95-13-01", STS_INVTIME, {}},
      {"95-00-10", STS_INVTIME, {}},
      {"95-04-31", STS_INVTIME, {}},
      {"95-04-00", STS_INVTIME, {}},
      {"95-1-9", 1, {95, 1, 9}},
      {"0095-001-0009", 1, {95, 1, 9}},
      {"--15", 1, {26, 12, 15}},
      {"-11-", 1, {26, 11, 20}},
      {"--", 1, {26, 12, 20}},
      {"95--", 1, {95, 12, 20}},
      {"9X-01-01", STS_INVTIME, {}},
      {"95-01-01-01", STS_INVTIME, {}},
      {"95/01/01", STS_INVTIME, {}},
      {"95-01", STS_INVTIME, {}},
      {"", STS_INVTIME, {}},
      {" 95-01-01", STS_INVTIME, {}},
      {"+95-01-01", STS_INVTIME, {}},
      {"\x82\xa0", STS_INVTIME, {}},
      // Four digits stay as typed and are the calendar year itself.
      {"1995-01-09", 1, {1995, 1, 9}},
      {"1996-02-29", 1, {1996, 2, 29}},
      {"1900-02-29", STS_INVTIME, {}},
      {"2000-02-29", 1, {2000, 2, 29}},
      {"32767-01-01", 1, {32767, 1, 1}},
      {"32768-01-01", STS_INVTIME, {}},
  };
  for (const Case& c : cases) check(c, "2026-12-20");
}

TEST_F(DateArgs, EmptyMonthOnTheThirtyFirst) {
  // The day borrowed from today is 31. November has 30 days, so "-11-" is refused rather than
  // shortened to the 30th; October has 31 and passes.
  set_today(2026, 12, 31);
  check({"-11-", STS_INVTIME, {}}, "2026-12-31");
  check({"-10-", 1, {26, 10, 31}}, "2026-12-31");
}

TEST_F(DateArgs, Keywords) {
  set_today(2026, 12, 20);
  // A beginning must fit a single keyword: "y" is enough for YESTERDAY, but "T" and "TO" fit both
  // TODAY and TOMORROW. "TOMORROWS" runs past the end of its keyword and matches none.
  const Case cases[] = {
      {"TODAY", 1, {26, 12, 20}},
      {"today", 1, {26, 12, 20}},
      {"TOD", 1, {26, 12, 20}},
      {"y", 1, {26, 12, 19}},
      {"YESTERDAY", 1, {26, 12, 19}},
      {"TOM", 1, {26, 12, 21}},
      {"NOTODAY", 1, {26, 12, 20}},  // a NO prefix changes nothing here
      {"T", STS_AMBOPT, {}},
      {"TO", STS_AMBOPT, {}},
      {"TOMORROWS", STS_INVVALUE, {}},
      {"X", STS_INVVALUE, {}},
  };
  for (const Case& c : cases) check(c, "2026-12-20");
}

TEST_F(DateArgs, YesterdayAndTomorrowAcrossBoundaries) {
  struct Step {
    LocalDate today;
    const char* keyword;
    DateArg expected;
  };
  const Step steps[] = {
      {{1996, 3, 1}, "YESTERDAY", {96, 2, 29}},
      {{1995, 3, 1}, "YESTERDAY", {95, 2, 28}},
      {{2000, 3, 1}, "YESTERDAY", {0, 2, 29}},
      {{2000, 1, 1}, "YESTERDAY", {99, 12, 31}},
      {{2026, 5, 1}, "YESTERDAY", {26, 4, 30}},
      {{2026, 1, 1}, "YESTERDAY", {25, 12, 31}},
      {{1999, 12, 31}, "TOMORROW", {0, 1, 1}},
      {{2026, 1, 31}, "TOMORROW", {26, 2, 1}},
      {{1996, 2, 28}, "TOMORROW", {96, 2, 29}},
      {{1995, 2, 28}, "TOMORROW", {95, 3, 1}},
      {{2000, 2, 29}, "TOMORROW", {0, 3, 1}},
      {{2026, 4, 30}, "TOMORROW", {26, 5, 1}},
  };
  for (const Step& s : steps) {
    std::string text = s.keyword;
    DateArg d{};
    ASSERT_EQ(parse_date_arg(text.data(), s.today, &d), 1);
    EXPECT_EQ(d.year, s.expected.year) << s.keyword << " " << s.today.year << "-" << s.today.month << "-" << s.today.day;
    EXPECT_EQ(d.month, s.expected.month) << s.keyword << " " << s.today.year;
    EXPECT_EQ(d.day, s.expected.day) << s.keyword << " " << s.today.year;
  }
}

TEST_F(DateArgs, StepsOverTheCenturyBothWays) {
  // Day 32 is invalid, so next_day sets day 1; month 13 then becomes 1 and year 99 becomes 0.
  // previous_day has to undo all three changes.
  DateArg d{99, 12, 31};
  next_day(&d);
  EXPECT_EQ(d.year, 0);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  previous_day(&d);
  EXPECT_EQ(d.year, 99);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 31);
  // Year 0 stands for 2000, which is divisible by 400, so February has a 29th.
  DateArg leap{0, 3, 1};
  previous_day(&leap);
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
}

TEST(DateIsValid, MonthLengthsAndLeapYears) {
  EXPECT_EQ(date_is_valid(95, 2, 28), 1);
  EXPECT_EQ(date_is_valid(95, 2, 29), STS_INVTIME);
  EXPECT_EQ(date_is_valid(96, 2, 29), 1);
  EXPECT_EQ(date_is_valid(0, 2, 29), 1);
  EXPECT_EQ(date_is_valid(4, 2, 29), 1);
  EXPECT_EQ(date_is_valid(95, 12, 31), 1);
  EXPECT_EQ(date_is_valid(95, 11, 31), STS_INVTIME);
  EXPECT_EQ(date_is_valid(95, 1, 0), STS_INVTIME);
  EXPECT_EQ(date_is_valid(95, 0, 1), STS_INVTIME);
  EXPECT_EQ(date_is_valid(95, 13, 1), STS_INVTIME);
  // Year 95 is 1995, a common year, hence row 0 of the table. The last day of each month must pass
  // and the day after it must fail.
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(date_is_valid(95, m, MONTH_DAYS[0][m - 1]), 1) << m;
    EXPECT_EQ(date_is_valid(95, m, MONTH_DAYS[0][m - 1] + 1), STS_INVTIME) << m;
  }
}

TEST(DateCalendar, FullYears) {
  EXPECT_EQ(date_calendar({95, 1, 9}).year, 1995);
  // 80 and 79 lie on either side of the border between the centuries; 100 further down is the
  // lowest year taken as it stands.
  EXPECT_EQ(date_calendar({80, 1, 1}).year, 1980);
  EXPECT_EQ(date_calendar({79, 1, 1}).year, 2079);
  EXPECT_EQ(date_calendar({0, 2, 29}).year, 2000);
  EXPECT_EQ(date_calendar({1995, 1, 9}).year, 1995);  // typed in full
  EXPECT_EQ(date_calendar({2024, 1, 9}).year, 2024);
  EXPECT_EQ(date_calendar({100, 1, 1}).year, 100);
  CalendarDate c = date_calendar({26, 12, 20});
  EXPECT_EQ(c.month, 12);
  EXPECT_EQ(c.day, 20);
}

TEST(FormatDateArg, TwoDigitsAtLeast) {
  char buf[kDateFormatSize];
  ASSERT_TRUE(format_date_arg({95, 1, 9}, buf, sizeof buf));
  EXPECT_STREQ(buf, "95-01-09");
  ASSERT_TRUE(format_date_arg({0, 12, 31}, buf, sizeof buf));
  EXPECT_STREQ(buf, "00-12-31");
  ASSERT_TRUE(format_date_arg({1995, 1, 9}, buf, sizeof buf));
  EXPECT_STREQ(buf, "1995-01-09");
  // The longest text from a valid date: 11 characters and the NUL, well inside the 20 bytes.
  ASSERT_TRUE(format_date_arg({32767, 12, 31}, buf, sizeof buf));
  EXPECT_STREQ(buf, "32767-12-31");
  // "95-01-09" has 8 characters and needs a ninth byte for the NUL, so this buffer is one byte
  // short and must come back empty.
  char small[8];
  EXPECT_FALSE(format_date_arg({95, 1, 9}, small, sizeof small));
  EXPECT_STREQ(small, "");
}

}  // namespace
