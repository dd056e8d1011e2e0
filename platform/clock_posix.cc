/*
 * Converts between local time and Unix seconds with the C library, and lets a mutex-guarded fixed
 * date stand in for today.
 */
#include "platform/clock.h"

#include <time.h>

#include <mutex>

namespace {

std::mutex& clock_mutex() {
  static std::mutex m;
  return m;
}
bool g_fixed = false;
LocalDate g_fixed_date{};

}  // namespace

LocalDate clock_today() {
  {
    std::lock_guard<std::mutex> lock(clock_mutex());
    if (g_fixed) return g_fixed_date;
  }
  // The lock is released by now; the system clock needs no guard.
  LocalDateTime t = clock_unix_to_local(static_cast<int64_t>(::time(nullptr)));
  return LocalDate{t.year, t.month, t.day};
}

void clock_set_fixed_date(const LocalDate* date) {
  std::lock_guard<std::mutex> lock(clock_mutex());
  g_fixed = date != nullptr;
  if (date) g_fixed_date = *date;
}

int64_t clock_local_to_unix(const LocalDateTime& t) {
  struct tm tm = {};
  // struct tm counts years from 1900 and months from 0: December 2026 becomes 126 and 11.
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // A negative value makes mktime work out daylight saving itself.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(::mktime(&tm));
}

LocalDateTime clock_unix_to_local(int64_t unix_seconds) {
  time_t tt = static_cast<time_t>(unix_seconds);
  struct tm tm = {};
  if (!::localtime_r(&tt, &tm)) return LocalDateTime{1970, 1, 1, 0, 0, 0};
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
