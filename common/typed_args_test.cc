/*
 * Checks the conversion of typed words, the untouched argument 0 and the closing null pointer.
 */
#include "common/typed_args.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TypedArgsTest, WordsTypedInUtf8TakeTheirCp932FormButArgumentZeroStays) {
  char a0[] = "/opt/\xe6\x97\xa5/zarbel";
  char a1[] = "C:\\\xe6\x97\xa5\xe6\x9c\xac\\...\\";  // 日本
  char a2[] = "/KEEP";
  char a3[] = "\x93\xfa\x96\x7b";                     // already cp932
  char* argv[] = {a0, a1, a2, a3, nullptr};
  TypedArgs args(4, argv);
  ASSERT_EQ(args.argc(), 4);
  EXPECT_STREQ(args.argv()[0], a0);
  EXPECT_STREQ(args.argv()[1], "C:\\\x93\xfa\x96\x7b\\...\\");
  EXPECT_STREQ(args.argv()[2], "/KEEP");
  // 0x93 cannot start a UTF-8 sequence, so this word passes through unchanged.
  EXPECT_STREQ(args.argv()[3], "\x93\xfa\x96\x7b");
  EXPECT_EQ(args.argv()[4], nullptr);
}
