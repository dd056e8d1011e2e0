// Arbitrary byte texts through every entry point: nothing may crash, read
// out of bounds (run under the sanitizers), write past a record, or leave a
// drive or directory changed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "filespec/drive_fixture_test.h"
#include "filespec/exclusion.h"
#include "filespec/full_path.h"
#include "filespec/markers.h"
#include "filespec/name_check.h"
#include "filespec/resolve.h"

namespace {

class Robustness : public DriveFixture {};

// Joins 0 to 14 pieces, so the empty text occurs too. Pieces can merge: "\x81" followed by "\"
// becomes one double-byte character, and the separator disappears.
std::string random_text(std::mt19937* rng) {
  static const char kPieces[][8] = {"\\", "/", ":", ".", "..", "...", "*", "?", "[", "]",
                                    "A", "sub", "WORK", "C:", "D:", "ZBT_R:", "\x95\x5C",
                                    "\x81", "\xFC", "\\...\\", "\\*\\",
                                    "\x82\x61"};  // a lead byte before an ASCII letter
  std::uniform_int_distribution<int> count(0, 14);
  std::uniform_int_distribution<size_t> pick(0, sizeof kPieces / sizeof kPieces[0] - 1);
  std::string s;
  for (int n = count(*rng); n > 0; --n) s += kPieces[pick(*rng)];
  return s;
}

TEST_F(Robustness, ArbitraryTexts) {
  set_env("ZBT_R", "ZBT_R:\\");
  std::mt19937 rng(20261220);
  for (int i = 0; i < 3000; ++i) {
    std::string text = random_text(&rng);
    if (i % 7 == 0) text += std::string(i % 90, 'X');

    char out[kSpecTextSize + 8];
    std::memset(out, 0x7E, sizeof out);
    out[0] = '\0';
    ResolveResult r = resolve_spec(host_, text.c_str(), out, kSpecTextSize);
    EXPECT_EQ(0x7E, static_cast<unsigned char>(out[kSpecTextSize])) << text;
    if (r == RESOLVED_DIRECTORY || r == RESOLVED_FILE) {
      EXPECT_LT(std::strlen(out), kSpecTextSize) << text;
    } else {
      EXPECT_TRUE(r == STS_INVDRIVE || r == STS_INVFILE || r == STS_NOTENV || r == STS_INVDIRECTORY)
          << text << " gave " << r;
    }

    FileSpec spec{};
    if (collapse_one_level(text.c_str(), &spec)) split_recursion_marker(&spec);
    EXPECT_LT(std::strlen(spec.text), kSpecTextSize);
    EXPECT_LT(std::strlen(spec.sub_path), kSpecTextSize);

    ExcludeSpec ex{};
    validate_exclusion(host_, text.c_str(), &ex);
    EXPECT_LT(std::strlen(ex.name_pattern), kSpecTextSize);
    EXPECT_LT(std::strlen(ex.dir_part), kSpecTextSize);

    std::string full;
    full_path(text.c_str(), &full);
    is_directory(text.c_str());
    passes_name_check(text.c_str());
    std::string prefix;
    EXPECT_LE(split_dir_prefix(&prefix, text.c_str()), text.size());

    expect_unchanged(text);
    if (HasFailure()) break;
  }
}

}  // namespace
