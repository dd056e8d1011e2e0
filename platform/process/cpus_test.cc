#include "platform/process/cpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace {

// The count follows the affinity mask (of the calling thread, which for a
// program just started is the process's).
TEST(CpusTest, CountsTheAffinityMask) {
  int all = usable_cpus();
  EXPECT_GE(all, 1);
  int pinned = 0;
  std::thread t([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    int first = 0;
    while (!CPU_ISSET(first, &set)) ++first;
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof(set), &set), 0);
    pinned = usable_cpus();
  });
  t.join();
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(usable_cpus(), all);
}

}  // namespace
