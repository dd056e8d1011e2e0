/*
 * Converts local time to Unix seconds and back through mktime and localtime_r; struct tm counts
 * years from 1900 and months from 0.
 */
#include "platform/clock.h"

#include <time.h>


int64_t clock_local_to_unix(const LocalDateTime& t) {
  struct tm tm = {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Negative: mktime itself finds whether DST applies at that time.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(::mktime(&tm));
}

LocalDateTime clock_unix_to_local(int64_t unix_seconds) {
  time_t tt = static_cast<time_t>(unix_seconds);
  struct tm tm = {};
  if (!::localtime_r(&tt, &tm)) return LocalDateTime{1970, 1, 1, 0, 0, 0};
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
