#include "search/date_arg.h"

#include <cstring>
#include <string>

#include "cli/keywords.h"
#include "platform/clock.h"

const int16_t MONTH_DAYS[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

const char* const DATE_KEYWORDS[kDateKeywordCount] = {"YESTERDAY", "TODAY", "TOMORROW"};

namespace {

// The values are positions in DATE_KEYWORDS, because keyword_lookup answers with an index; both
// must keep the same order.
enum DateKeyword { kYesterday = 0, kToday = 1, kTomorrow = 2 };

constexpr int16_t kLastTwoDigitYear = 99;
constexpr int16_t kFirstFullYear = kLastTwoDigitYear + 1;

bool is_leap(int full_year) { return full_year % 4 == 0 && (full_year % 100 != 0 || full_year % 400 == 0); }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An empty field keeps the value; anything but digits 0..32767 fails.
bool take_field(const char* field, int16_t* value) {
  if (field[0] == '\0') return true;
  // Converted into a local first, so a failed conversion leaves *value alone.
  int16_t v = 0;
  if (text_to_short(field, &v) != STS_NORMAL) return false;
  *value = v;
  return true;
}

void append_two_digits(std::string* out, int v) {
  std::string digits = std::to_string(v);
  if (digits.size() < 2) out->push_back('0');
  *out += digits;
}

}  // namespace

int date_full_year(int16_t year) {
  // A year typed with more than two digits is already a full year: reading
  // 2024 as 4024 would quietly select nothing.
  if (year >= kFirstFullYear) return year;
  // 80 gives 1980, 79 gives 2079 and 0 gives 2000.
  return (year >= 80 && year <= 99) ? 1900 + year : 2000 + year;
}

CalendarDate date_calendar(const DateArg& date) { return {date_full_year(date.year), date.month, date.day}; }

StatusCode date_is_valid(int16_t year, int16_t month, int16_t day) {
  // The month must be checked before the table is read, since month - 1 is the index into a row of
  // twelve.
  if (month < 1 || month > 12 || day < 1) return STS_INVTIME;
  int row = is_leap(date_full_year(year)) ? 1 : 0;
  return day <= MONTH_DAYS[row][month - 1] ? 1 : STS_INVTIME;
}

void next_day(DateArg* date) {
  ++date->day;
  if (date_is_valid(date->year, date->month, date->day) == 1) return;
  date->day = 1;
  if (++date->month > 12) {
    date->month = 1;
    // 99 wraps to 0, meaning 2000; a plain 100 would be read as the calendar year 100.
    date->year = date->year == kLastTwoDigitYear ? 0 : static_cast<int16_t>(date->year + 1);
  }
}

void previous_day(DateArg* date) {
  if (--date->day == 0) {
    // 31 is a first guess that the loop below lowers to the month's length: from 96-03-01 it tries
    // 96-02-31 and 96-02-30 and stops at 96-02-29.
    date->day = 31;
    if (--date->month == 0) {
      date->month = 12;
      date->year = date->year == 0 ? kLastTwoDigitYear : static_cast<int16_t>(date->year - 1);
    }
  }
  while (date_is_valid(date->year, date->month, date->day) != 1 && date->day > 1) --date->day;
}

StatusCode parse_yy_mm_dd(char* text, DateArg* date) {
  char* first = std::strchr(text, '-');
  if (first == nullptr) return STS_INVTIME;
  *first = '\0';
  if (!take_field(text, &date->year)) return STS_INVTIME;
  char* month = first + 1;
  char* second = std::strchr(month, '-');
  if (second == nullptr) return STS_INVTIME;
  *second = '\0';
  if (!take_field(month, &date->month)) return STS_INVTIME;
  // The whole rest is the day: a third '-' makes it fail.
  if (!take_field(second + 1, &date->day)) return STS_INVTIME;
  // The check runs on the merged date, so a borrowed field can fail it: "-11-" on the 31st asks
  // for 31 November.
  return date_is_valid(date->year, date->month, date->day);
}

StatusCode parse_date_arg(char* text, const LocalDate& today, DateArg* date) {
  date->year = static_cast<int16_t>(today.year % 100);
  date->month = static_cast<int16_t>(today.month);
  date->day = static_cast<int16_t>(today.day);
  if (!is_ascii_letter(text[0])) return parse_yy_mm_dd(text, date);

  int16_t index = 0;
  int16_t negated = 0;
  StatusCode found = keyword_lookup(DATE_KEYWORDS, kDateKeywordCount, text, &index, &negated);
  if (found != 1) return found;
  if (index == kYesterday) previous_day(date);
  if (index == kTomorrow) next_day(date);
  return 1;
}

bool format_date_arg(const DateArg& date, char* buf, size_t size) {
  std::string out;
  append_two_digits(&out, date.year);
  out += '-';
  append_two_digits(&out, date.month);
  out += '-';
  append_two_digits(&out, date.day);
  // With no room even for the NUL, buf must not be written at all.
  if (size == 0) return false;
  if (out.size() + 1 > size) {
    buf[0] = '\0';
    return false;
  }
  std::memcpy(buf, out.c_str(), out.size() + 1);
  return true;
}
