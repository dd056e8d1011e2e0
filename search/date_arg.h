// Date arguments of /SINCE and /BEFORE: TODAY, YESTERDAY, TOMORROW (any
// unique beginning) or YY-MM-DD with empty fields taken from today. Years are
// kept as typed: two digits stand for 1980..2079 (80..99 are 19xx, the rest
// 20xx); a year of 100 or more is the calendar year itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cli/status.h"
#include "platform/clock.h"

struct DateArg {
  int16_t year;   // 0..99 for today and the keywords; as typed otherwise
  int16_t month;  // 1..12 after a successful parse
  int16_t day;    // 1..length of the month after a successful parse
};

// Month lengths: row 0 common years, row 1 leap years.
extern const int16_t MONTH_DAYS[2][12];
// "YESTERDAY", "TODAY", "TOMORROW", in this order.
extern const char* const DATE_KEYWORDS[];
constexpr int16_t kDateKeywordCount = 3;

// 1 when *date holds a valid date, else STS_INVTIME or the keyword lookup's
// STS_INVVALUE / STS_AMBOPT, against `today` (the Host's date). `text` may
// be changed.
StatusCode parse_date_arg(char* text, const LocalDate& today, DateArg* date);
// YY-MM-DD over *date, which holds today's date. 1 or STS_INVTIME.
StatusCode parse_yy_mm_dd(char* text, DateArg* date);
// 1 or STS_INVTIME (Gregorian leap rule on the full year).
StatusCode date_is_valid(int16_t year, int16_t month, int16_t day);
// Move a valid date by one day; the year after 99 is 0 and the year before
// 0 is 99.
void next_day(DateArg* date);
void previous_day(DateArg* date);

// The calendar year of a DateArg year value.
int date_full_year(int16_t year);

struct CalendarDate {
  int year;  // full year, e.g. 1995
  int month;
  int day;
};
// The full calendar date of a DateArg (for comparing file times).
CalendarDate date_calendar(const DateArg& date);

// "%02d-%02d-%02d" of year, month, day: "95-01-09"; a four-digit year keeps
// its four digits. size: kDateFormatSize is always enough.
constexpr size_t kDateFormatSize = 20;
// Writes the text into buf (size bytes); false, with buf empty, when it
// does not fit.
bool format_date_arg(const DateArg& date, char* buf, size_t size);
