/*
 * Checks program_own_path on the real host, with C: mapped to the root so that the test program's
 * path lies on a drive.
 */
#include "platform/process/self.h"

#include <gtest/gtest.h>

#include "platform/dosview/drives.h"
#include "tests/testutil/drive_map.h"
#include "platform/host_posix.h"

TEST(SelfTest, OwnPathIsThisTestProgramInDosForm) {
  testutil::map_drives("C=/", "/");
  std::string dos;
  ASSERT_TRUE(program_own_path(posix_host(), &dos));
  EXPECT_EQ(dos.substr(0, 3), "C:\\");
  EXPECT_NE(dos.find("platform_test"), std::string::npos) << dos;
}
