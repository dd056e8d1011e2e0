/*
 * Captures what print_help writes and checks it in both languages. The Japanese screen is pinned
 * by its size and a hash, with a few spot checks before them that help to locate a difference. The
 * English screen is held against COMMAND_TABLE, so an option missing from it is noticed. The
 * Japanese tests set no language themselves and rely on English being switched off.
 */
#include "driver/help_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/command_table.h"
#include "platform/console.h"
#include "tests/testutil/console_setup.h"

namespace {

std::string captured_help() {
  testing::internal::CaptureStdout();
  print_help();
  return testing::internal::GetCapturedStdout();
}

// After the loop, start lies just past the last line end: "a\nb\n" gives a and b with start 4, the
// full size. For "a\nb" it stops at 2 of 3, the check fails, and b is not in the result.
std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(s.substr(start, nl - start));
  }
  EXPECT_EQ(start, s.size()) << "text after the last line end";
  return lines;
}

uint64_t fnv1a(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  // Bytes must be taken as unsigned: a negative char would be sign-extended and change the upper
  // bits of the hash. The multiplication is meant to wrap at 64 bits.
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

TEST(HelpScreen, TwentyTwoLinesInCp932) {
  std::string out = captured_help();
  std::vector<std::string> lines = split_lines(out);
  // Stops the test here on a wrong count, because the checks below index into the lines.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "ZARBEL Version 1.2");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[17], "");
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_EQ(out.find("\x1b"), std::string::npos);

  // Half-width katakana are single bytes: "/ｵﾌﾟｼｮﾝ".
  EXPECT_NE(lines[2].find("[/\xb5\xcc\xdf\xbc\xae\xdd [/"), std::string::npos);
  // Line 8: "＞", six ideographic spaces, "＜".
  EXPECT_NE(lines[7].find("\x81\x84\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x83"), std::string::npos);
  EXPECT_EQ(lines[7].substr(0, 3), " \x81\x83");
  EXPECT_EQ(lines[3].substr(0, 1), "\t");
  EXPECT_EQ(lines[20].substr(0, 6), "\tKOLP ");

  // The whole screen as the reference encoder gives it.
  EXPECT_EQ(out.size(), 1203u);
  // Covers each byte, so a change to the Japanese lines or to the version means renewing both this
  // value and the size.
  EXPECT_EQ(fnv1a(out), 0x2ccd79fd84ffd74full);
}

TEST(HelpScreen, SameOutputEveryTime) { EXPECT_EQ(captured_help(), captured_help()); }

}  // namespace

TEST(HelpScreen, EnglishListsEveryOptionOfTheCommandTable) {
  testutil::console_language(true);
  const std::string out = captured_help();
  // Put back before the first check that can end the test early; otherwise later tests would get
  // the English screen.
  testutil::console_language(false);
  std::vector<std::string> lines = split_lines(out);
  ASSERT_EQ(lines.size(), kHelpLineCountEnglish);
  EXPECT_EQ(lines[0], "ZARBEL Version 1.2");
  for (unsigned char c : out) EXPECT_LT(c, 0x80);
  for (const CommandDef* d = COMMAND_TABLE; d->name != nullptr; ++d) {
    // Positional parameters have no slash form to look for.
    if (d->is_parameter) continue;
    const std::string name = d->name;
    SCOPED_TRACE(name);
    const bool shown = out.find("/" + name) != std::string::npos || out.find("/[NO]" + name) != std::string::npos;
    EXPECT_TRUE(shown);
    // A NO form that does something is shown as such.
    if (d->negation_allowed && name != "HELP" && name != "?") {
      EXPECT_TRUE(out.find("/[NO]" + name) != std::string::npos || out.find("/NO" + name) != std::string::npos);
    }
  }
  // The Japanese screen does show these two spellings; the English one must not take them over.
  for (const char* wrong : {"/BRFORE", "/RECURSIVE"}) EXPECT_EQ(out.find(wrong), std::string::npos) << wrong;
}
