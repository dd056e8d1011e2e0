/*
 * Runs append_dos_name beside host_name_to_dos to show that the ASCII shortcut changes no result,
 * and checks that the form is added behind what the buffer already holds.
 */
#include "lister/dos_name.h"

#include <gtest/gtest.h>

#include "common/cp932.h"
#include "platform/drives.h"

namespace {

TEST(DosName, ShortcutAgreesWithTheConversionForEveryPrintableCharacter) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    // With a letter on each side, '.' cannot form the special name "." and a blank cannot end the
    // name.
    std::string host = std::string("a") + static_cast<char>(c) + "b";
    std::string fast, slow;
    bool fast_ok = append_dos_name(host, &fast);
    bool slow_ok = host_name_to_dos(host, &slow);
    EXPECT_EQ(fast_ok, slow_ok) << c;
    if (fast_ok && slow_ok) {
      EXPECT_EQ(fast, slow) << c;
    }
  }
}

TEST(DosName, ConvertsAndKeepsUnconvertibleBytes) {
  std::string out = "X:";
  ASSERT_TRUE(append_dos_name("\xE6\x97\xA5.txt", &out));  // 日.txt
  EXPECT_EQ(out, "X:" + cp932_text("日.txt"));
  out.clear();
  ASSERT_TRUE(append_dos_name("caf\xE9", &out));  // not UTF-8: the bytes stay
  EXPECT_EQ(out, "caf\xE9");
  out = "keep";
  EXPECT_FALSE(append_dos_name("back\\slash", &out));
  EXPECT_EQ(out, "keep");
}

}  // namespace
