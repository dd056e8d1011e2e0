/*
 * Parses command texts with the driver's rows and checks the SearchOptions that result, or the
 * exact message when an option is refused. The fixture's parse runs the parser and
 * parse_search_options in turn and leaves the outcome in options_ and err_ for the test to
 * inspect. The date is fixed and the drives are mapped to a temporary tree, so default dates and
 * path checks do not depend on the machine.
 */
#include "search/search_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testutil/fault_host.h"
#include "common/cp932.h"
#include "platform/clock.h"
#include "platform/dosview/drives.h"
#include "search/search_test_table.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {


class SearchOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path().string();
    testutil::map_drives("", tree_.path());
    host_.fix_date(LocalDate{2026, 12, 20});
  }
  void TearDown() override {
    testutil::map_drives("", saved_cwd_);
  }

  // Parses `text` with the driver's rows, then the search options; the
  // messages land in err_.
  int parse(const std::string& text) {
    table_ = search_test::command_table();
    EXPECT_EQ(cli_parse(table_.data(), text.c_str()), STS_NORMAL) << text;
    // Needed for each parse: without /SORT the reader leaves sort_on alone, so a 0 from an earlier
    // /NOSORT would stay.
    options_ = SearchOptions{};
    ::testing::internal::CaptureStderr();
    int r = parse_search_options(host_, &options_, "ZARBEL");
    err_ = ::testing::internal::GetCapturedStderr();
    cli_release();
    return r;
  }

  // Only the keys in use; slots past sort_key_count are not part of the result.
  std::vector<int16_t> keys() const {
    return std::vector<int16_t>(options_.sort_keys, options_.sort_keys + options_.sort_key_count);
  }

  testutil::TempTree tree_;
  std::string saved_cwd_;
  testutil::FaultHost host_;
  std::vector<CommandDef> table_;
  SearchOptions options_;
  std::string err_;
};

// The facility here must match the one parse passes on. The expected text goes through cp932_text
// because it is compared with the captured bytes as they are.
std::string message(const char* severity_ident_text) {
  return "%ZARBEL-" + cp932_text(severity_ident_text);
}

TEST_F(SearchOptionsTest, NothingGiven) {
  ASSERT_EQ(parse(" "), 1);
  EXPECT_EQ(options_.sort_on, 1);
  EXPECT_EQ(keys(), (std::vector<int16_t>{0, 8}));
  EXPECT_EQ(options_.since_on, 0);
  EXPECT_EQ(options_.before_on, 0);
  EXPECT_EQ(options_.exclusion_count, 0);
  EXPECT_EQ(err_, "");
}

// Keys are positions in SORT_KEYS and may be shortened while they stay unique: rn is RNAME, 1, and
// RE is REXT, 3. /SORT=(A) followed by /-SORT counts as not given, so A is not looked up and the
// keys are NAME and DIR with sort_on 1, whereas /NOSORT alone gives 0 and no keys.
TEST_F(SearchOptionsTest, SortKeys) {
  struct Case {
    const char* text;
    int16_t sort_on;
    std::vector<int16_t> keys;
  };
  const Case cases[] = {
      {"/NOSORT ", 0, {}},
      {"/SORT ", 1, {0}},
      {"/SORT=(n,rd) ", 1, {0, 9}},
      {"/SORT=(t,rs) ", 1, {4, 7}},
      {"/SORT=NODIR ", 1, {8}},
      {"/SORT=noname ", 1, {0}},
      {"/SORT=(rn,RE) ", 1, {1, 3}},
      {"/SORT=(TIME+SIZE) ", 1, {4, 6}},
      {"/SORT=(NAME EXT) ", 1, {0, 2}},
      {"/SO=D ", 1, {8}},
      // Five keys at most; the sixth is not even looked up.
      {"/SORT=(NAME,EXT,TIME,SIZE,DIR,BOGUS) ", 1, {0, 2, 4, 6, 8}},
      {"/SORT=(A) /-SORT ", 1, {0, 8}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text), 1) << c.text << err_;
    EXPECT_EQ(options_.sort_on, c.sort_on) << c.text;
    EXPECT_EQ(keys(), c.keys) << c.text;
  }
}

// R begins RNAME, REXT, RTIME, RSIZE and RDIR, so it is ambiguous, while X begins no key. In
// (NAME,X) the good first key does not save the list. NAME plus 77 letters is 81 characters, one
// more than a value may have.
TEST_F(SearchOptionsTest, SortFailures) {
  const std::string ambopt = message("E-AMBOPT, オプション（値）が一意ではありません。\n");
  const std::string invvalue = message("E-INVVALUE, オプションの値が、正しくありません。\n");
  const std::pair<std::string, std::string> cases[] = {
      {"/SORT=R ", ambopt},
      {"/SORT=NO ", ambopt},
      {"/SORT=X ", invvalue},
      {"/SORT=(NAME,X) ", invvalue},
      // 81 characters do not fit the value: refused, not cut.
      {"/SORT=NAME" + std::string(77, 'E') + " ", invvalue},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.first), 0) << c.first;
    EXPECT_EQ(err_, c.second) << c.first;
  }
}

TEST_F(SearchOptionsTest, Dates) {
  ASSERT_EQ(parse("/SINCE "), 1);
  EXPECT_EQ(options_.since_on, 1);
  // The year is held with two digits here, for the default TODAY as for a typed 95.
  EXPECT_EQ(options_.since_date.year, 26);
  EXPECT_EQ(options_.since_date.month, 12);
  EXPECT_EQ(options_.since_date.day, 20);
  EXPECT_EQ(options_.before_on, 0);

  ASSERT_EQ(parse("/SINCE=95-1-9 /BEFORE=YESTERDAY "), 1);
  EXPECT_EQ(options_.since_date.year, 95);
  EXPECT_EQ(options_.since_date.month, 1);
  EXPECT_EQ(options_.since_date.day, 9);
  EXPECT_EQ(options_.before_on, 1);
  // The day before the fixed 20 December.
  EXPECT_EQ(options_.before_date.day, 19);
}

// The whole of err_ is compared, so a second message would fail the test. The first text has three
// bad options, yet only SINCE, the earliest in reading order, may be reported.
TEST_F(SearchOptionsTest, FirstFailureIsTheOnlyOneReported) {
  const std::string invtime = message("E-INVTIME, 時間指定が正しくありません。\n");
  EXPECT_EQ(parse("/SINCE=99-13-01 /BEFORE=bad /EXCLUDE=Q:\\X.TXT "), 0);
  EXPECT_EQ(err_, invtime);
  EXPECT_EQ(parse("/SORT=R /SINCE=99-13-01 "), 0);
  EXPECT_EQ(err_, message("E-AMBOPT, オプション（値）が一意ではありません。\n"));
  EXPECT_EQ(parse("/BEFORE=95-02-29 /EXCLUDE "), 0);
  EXPECT_EQ(err_, invtime);
  EXPECT_EQ(parse("/SINCE=TO "), 0);
  EXPECT_EQ(err_, message("E-AMBOPT, オプション（値）が一意ではありません。\n"));
}

TEST_F(SearchOptionsTest, Exclusions) {
  ASSERT_EQ(parse("/EXCLUDE=*.bak "), 1) << err_;
  ASSERT_EQ(options_.exclusion_count, 1);
  EXPECT_STREQ(options_.exclusions[0].raw, "*.bak");
  EXPECT_EQ(options_.exclusions[0].name_only, 1);

  ASSERT_EQ(parse("/EXCLUDE=(a,b+c) "), 1) << err_;
  ASSERT_EQ(options_.exclusion_count, 3);
  // The + before c separates values just as the comma does.
  EXPECT_STREQ(options_.exclusions[2].raw, "c");

  // Ten at most: the eleventh is not looked at, though it names no drive.
  ASSERT_EQ(parse("/EXCLUDE=(a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,Q:\\X.TXT) "), 1) << err_;
  EXPECT_EQ(options_.exclusion_count, 10);
  EXPECT_STREQ(options_.exclusions[9].raw, "a10");
}

// A bare /EXCLUDE has no default and is reported with its keyword. In the second text the valid a
// does not help: one bad value refuses the option. The last value is 81 characters long, one over
// the limit.
TEST_F(SearchOptionsTest, ExclusionFailures) {
  const std::pair<std::string, std::string> cases[] = {
      {"/EXCLUDE ", message("E-ABSENT, キーワード( EXCLUDE ) の指定が正しくありません。\n")},
      {"/EXCLUDE=(a,Q:\\X.TXT) ", message("E-INVDIRECTORY,  ディレクトリィの指定が正しくありません。\n")},
      {"/EXCLUDE=" + std::string(81, 'x') + " ", message("E-INVVALUE, オプションの値が、正しくありません。\n")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.first), 0) << c.first;
    EXPECT_EQ(err_, c.second) << c.first;
  }
}

}  // namespace
