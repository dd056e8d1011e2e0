#include "platform/process/self.h"

#include <gtest/gtest.h>

#include "platform/dosview/drives.h"
#include "platform/dosview/drives_test_support.h"

TEST(SelfTest, OwnPathIsThisTestProgramInDosForm) {
  drives_init_from("C=/", "/");
  std::string dos;
  ASSERT_TRUE(program_own_path(&dos));
  EXPECT_EQ(dos.substr(0, 3), "C:\\");
  EXPECT_NE(dos.find("platform_test"), std::string::npos) << dos;
}
