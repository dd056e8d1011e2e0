/*
 * Checks that a local time turned into Unix seconds equals what the test helper computes, and that
 * turning it back gives the same six fields.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "tests/testutil/temp_tree.h"

namespace {

TEST(ClockTest, LocalTimeRoundTrips) {
  // June 2038 lies past the last second a signed 32-bit count can hold.
  const LocalDateTime cases[] = {{1980, 1, 1, 0, 0, 0}, {2026, 12, 20, 23, 59, 58}, {2038, 6, 1, 12, 30, 0}};
  for (const auto& c : cases) {
    int64_t u = clock_local_to_unix(c);
    EXPECT_EQ(u, testutil::local_time(c.year, c.month, c.day, c.hour, c.minute, c.second));
    LocalDateTime back = clock_unix_to_local(u);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(back.hour, c.hour);
    EXPECT_EQ(back.minute, c.minute);
    EXPECT_EQ(back.second, c.second);
  }
}

}  // namespace
