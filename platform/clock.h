// The local date and time conversions. Today's date comes from the Host
// (platform/host.h), so that tests can fix it.
#pragma once

#include <cstdint>

struct LocalDate {
  int year;   // full year, e.g. 2026
  int month;  // 1..12
  int day;    // 1..31
};

struct LocalDateTime {
  int year, month, day, hour, minute, second;
};


// Local time <-> Unix seconds (DST as the host's time zone says).
int64_t clock_local_to_unix(const LocalDateTime& t);
LocalDateTime clock_unix_to_local(int64_t unix_seconds);
