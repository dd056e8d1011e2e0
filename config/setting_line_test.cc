/*
 * Checks the splitter's key, value and result over a table of short lines, then its promises to
 * the caller: the line stays unchanged, the output buffers are not overrun, and an earlier
 * tokenizer run has no effect.
 */
#include "config/setting_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/lexer.h"

namespace {

struct Case {
  std::string line;
  std::string key;
  std::string value;
  int result;
};

TEST(SplitSetting, KeysValuesAndQuotes) {
  // "DEBUG=ON" has no blank to end the key, so the whole text becomes the key and the result is 0.
  // In " a b" the leading blank ends an empty key at once, and both letters go to the value.
  const Case cases[] = {
      {"DEBUG ON", "DEBUG", "ON", 1},
      {"debug on", "DEBUG", "on", 1},
      {"DEBUG\tON", "DEBUG", "ON", 1},
      {"DEBUG = ON", "DEBUG", "=ON", 1},
      {"DEBUG=ON", "DEBUG=ON", "", 0},
      {"DEBUG", "DEBUG", "", 0},
      {"DEBUG ", "DEBUG", "", 0},
      {" a b", "", "ab", 1},
      {"NAME \"a b\" c", "NAME", "a bc", 1},
      {"NAME \"a\tb\"", "NAME", "a\tb", 1},
      {"NAME \"a b", "NAME", "a b", 0},
      {"NAME  x   y", "NAME", "xy", 1},
      // The second byte of a double-byte character stays as it is.
      {"\x83" "ab v", "\x83" "aB", "v", 1},
  };
  for (const Case& c : cases) {
    char key[kSettingTextSize];
    char value[kSettingTextSize];
    EXPECT_EQ(split_setting(c.line.c_str(), key, value), c.result) << c.line;
    EXPECT_EQ(std::string(key), c.key) << c.line;
    EXPECT_EQ(std::string(value), c.value) << c.line;
  }
}

TEST(SplitSetting, LeavesTheCallersLineAlone) {
  char line[] = "KEY \"a b\" c";
  char key[kSettingTextSize];
  char value[kSettingTextSize];
  split_setting(line, key, value);
  EXPECT_STREQ(line, "KEY \"a b\" c");
}

TEST(SplitSetting, CutsLongKeysAndValuesAtEightyCharacters) {
  // Eight bytes more than the splitter may use, filled with '#' below so that a write past its
  // limit shows.
  char key[kSettingTextSize + 8];
  char value[kSettingTextSize + 8];
  std::memset(key, '#', sizeof key);
  std::memset(value, '#', sizeof value);
  std::string line = std::string(100, 'k') + " " + std::string(150, 'v');
  EXPECT_EQ(split_setting(line.c_str(), key, value), 1);
  EXPECT_EQ(std::string(key), std::string(80, 'K'));
  EXPECT_EQ(std::string(value), std::string(80, 'v'));
  // Index 81 is the first byte after the 80 characters and their NUL.
  EXPECT_EQ(key[kSettingTextSize], '#');
  EXPECT_EQ(value[kSettingTextSize], '#');

  // A double-byte character that would straddle the limit is left out whole.
  line = "K " + std::string(79, 'a') + "\x82\xa0";
  // 79 bytes are in place and the character needs two: 81 is over the limit of 80.
  EXPECT_EQ(split_setting(line.c_str(), key, value), 1);
  EXPECT_EQ(std::string(value), std::string(79, 'a'));
}

TEST(SplitSetting, StartsItsOwnTokenizing) {
  // A tokenizer left half-way by someone else does not leak into the split.
  char other[] = "x,y,z";
  char sep = 0;
  char* rest = nullptr;
  next_token(other, ",", &sep, &rest);
  char key[kSettingTextSize];
  char value[kSettingTextSize];
  EXPECT_EQ(split_setting("DEBUG ON", key, value), 1);
  EXPECT_STREQ(key, "DEBUG");
  EXPECT_STREQ(value, "ON");
}

}  // namespace
