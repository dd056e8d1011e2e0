#include "platform/host_posix.h"

#include <gtest/gtest.h>

#include "platform/process/cpus.h"
#include "tests/testutil/fault_host.h"

namespace {

TEST(HostTest, ThePosixHostTellsTheSystemsValues) {
  PosixHost host;
  LocalDate d = host.today();
  EXPECT_GE(d.year, 2024);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  EXPECT_EQ(host.usable_cpus(), usable_cpus());
  EXPECT_EQ(host.env_get("ZARBEL_SURELY_UNSET_VARIABLE"), std::nullopt);
}

TEST(HostTest, TheFaultHostFixesWhatItIsTold) {
  testutil::FaultHost host;
  host.fix_date(LocalDate{2024, 2, 29});
  host.fix_cpus(3);
  host.fix_env("HOME", std::nullopt);
  host.fix_env("ZARBEL_FIXED", "yes");
  LocalDate d = host.today();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(host.usable_cpus(), 3);
  EXPECT_EQ(host.env_get("HOME"), std::nullopt);
  EXPECT_EQ(host.env_get("ZARBEL_FIXED"), std::optional<std::string>("yes"));
}

}  // namespace
