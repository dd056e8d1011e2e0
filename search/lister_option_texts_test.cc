/*
 * Runs command texts through the parser and compares the four lister texts that come out, with
 * their flags and count. The fixture's build parses a text, calls build_lister_option_texts and
 * keeps its error output, with the date fixed so that default dates are known. The last test skips
 * the parser and gives write_lister_texts a filled SearchOptions, to reach the full size of the
 * exclusion buffer.
 */
#include "search/lister_option_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testutil/fault_host.h"
#include "platform/clock.h"
#include "platform/dosview/drives.h"
#include "search/lister_texts.h"
#include "search/search_test_table.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {


// The start values are ones a successful build does not leave behind, so an output written as
// empty or 0 can be told from one not written at all.
struct Texts {
  int16_t sort_given = -1;
  char sort_text[kSortTextSize] = "untouched";
  int16_t since_given = -1;
  char since_text[kDateTextSize] = "untouched";
  int16_t before_given = -1;
  char before_text[kDateTextSize] = "untouched";
  int16_t exclude_count = -1;
  char exclude_text[kExcludeTextSize] = "untouched";
};

class ListerOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path().string();
    testutil::map_drives("", tree_.path());
    host_.fix_date(LocalDate{2026, 12, 20});
  }
  void TearDown() override {
    testutil::map_drives("", saved_cwd_);
  }

  int build(const std::string& text, Texts* t) {
    table_ = search_test::command_table();
    // The options are read from the parser's state, so the parse comes before the build and
    // cli_release after it. EXPECT, because gtest's ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_EQ(cli_parse(table_.data(), text.c_str()), STS_NORMAL) << text;
    ::testing::internal::CaptureStderr();
    int r = build_lister_option_texts(&t->sort_given, t->sort_text, &t->since_given, t->since_text,
                                      &t->before_given, t->before_text, &t->exclude_count, t->exclude_text,
                                      host_, "ZARBEL");
    err_ = ::testing::internal::GetCapturedStderr();
    cli_release();
    return r;
  }

  testutil::TempTree tree_;
  std::string saved_cwd_;
  testutil::FaultHost host_;
  std::vector<CommandDef> table_;
  std::string err_;
};

TEST_F(ListerOptions, NothingGiven) {
  Texts t;
  ASSERT_EQ(build(" ", &t), 1);
  EXPECT_EQ(t.sort_given, 1);
  EXPECT_STREQ(t.sort_text, "/SORT=(NAME,DIR)");
  EXPECT_EQ(t.since_given, 0);
  EXPECT_STREQ(t.since_text, "");
  EXPECT_EQ(t.before_given, 0);
  EXPECT_STREQ(t.before_text, "");
  EXPECT_EQ(t.exclude_count, 0);
  EXPECT_STREQ(t.exclude_text, "");
}

// One value is written bare, several in parentheses with commas, even where + joined them. Month
// and day are padded to two digits while the year keeps the digits typed: 95-1-9 gives 95-01-09,
// 1995-1-9 gives 1995-01-09.
TEST_F(ListerOptions, ExactTexts) {
  struct Case {
    const char* text;
    const char* sort;
    const char* since;
    const char* before;
    const char* exclude;
  };
  const Case cases[] = {
      {"/SORT ", "/SORT=NAME", "", "", ""},
      {"/SORT=(t,rs) ", "/SORT=(TIME,RSIZE)", "", "", ""},
      {"/NOSORT ", "", "", "", ""},
      {"/SINCE=95-1-9 ", "/SORT=(NAME,DIR)", "/SINCE=95-01-09", "", ""},
      {"/SINCE ", "/SORT=(NAME,DIR)", "/SINCE=26-12-20", "", ""},
      {"/BEFORE=95-12-31 ", "/SORT=(NAME,DIR)", "", "/BEFORE=95-12-31", ""},
      {"/SINCE=1995-1-9 /BEFORE=32767-12-31 ", "/SORT=(NAME,DIR)", "/SINCE=1995-01-09",
       "/BEFORE=32767-12-31", ""},
      {"/EXCLUDE=raw ", "/SORT=(NAME,DIR)", "", "", "/EXCLUDE=raw"},
      {"/EXCLUDE=(a,b) ", "/SORT=(NAME,DIR)", "", "", "/EXCLUDE=(a,b)"},
      {"/EXCLUDE=(*.bak+*.obj) /SORT=rdir ", "/SORT=RDIR", "", "", "/EXCLUDE=(*.bak,*.obj)"},
  };
  for (const Case& c : cases) {
    Texts t;
    ASSERT_EQ(build(c.text, &t), 1) << c.text << err_;
    EXPECT_STREQ(t.sort_text, c.sort) << c.text;
    EXPECT_EQ(t.sort_given, c.sort[0] ? 1 : 0) << c.text;
    EXPECT_STREQ(t.since_text, c.since) << c.text;
    EXPECT_EQ(t.since_given, c.since[0] ? 1 : 0) << c.text;
    EXPECT_STREQ(t.before_text, c.before) << c.text;
    EXPECT_EQ(t.before_given, c.before[0] ? 1 : 0) << c.text;
    EXPECT_STREQ(t.exclude_text, c.exclude) << c.text;
  }
}

// The folder exists, so the value could be resolved; the text must still carry the characters
// typed, which read_exclusions copies to raw before it validates.
TEST_F(ListerOptions, ExclusionAsTypedNotCanonical) {
  tree_.mkdir("docs");
  Texts t;
  ASSERT_EQ(build("/EXCLUDE=docs\\*.txt ", &t), 1) << err_;
  EXPECT_EQ(t.exclude_count, 1);
  EXPECT_STREQ(t.exclude_text, "/EXCLUDE=docs\\*.txt");
}

TEST_F(ListerOptions, LongestTextsFitWhole) {
  Texts t;
  ASSERT_EQ(build("/SORT=(RNAME,RTIME,RSIZE,RNAME,RTIME) ", &t), 1) << err_;
  EXPECT_STREQ(t.sort_text, "/SORT=(RNAME,RTIME,RSIZE,RNAME,RTIME)");
  // 6 for /SORT=, 2 parentheses, 25 letters and 4 commas make 37, so the NUL fills the buffer of
  // 38 exactly.
  EXPECT_EQ(std::string(t.sort_text).size(), 37u);

  // Values of 80 characters, as many as a command text can carry, well past
  // 256 characters: every one reaches the lister.
  std::string list;
  std::string expected = "/EXCLUDE=(";
  for (int i = 0; i < 6; ++i) {
    // 78 letters and .X make 80, the longest value that fits kSearchValueSize with its NUL.
    std::string v = std::string(78, static_cast<char>('a' + i)) + ".X";
    list += (i ? "," : "") + v;
    expected += (i ? "," : "") + v;
  }
  expected += ")";
  ASSERT_EQ(build("/EXCLUDE=(" + list + ") ", &t), 1) << err_;
  EXPECT_EQ(t.exclude_count, 6);
  EXPECT_EQ(std::string(t.exclude_text), expected);
  EXPECT_GT(expected.size(), 256u);
}

// Year 95 has no 29 February. SORT has been read by then, yet its text must stay untouched too:
// nothing is written before the dates are accepted.
TEST_F(ListerOptions, FailureWritesNoOutput) {
  Texts t;
  EXPECT_EQ(build("/SINCE=95-02-29 ", &t), 0);
  EXPECT_NE(err_, "");
  EXPECT_EQ(t.sort_given, -1);
  EXPECT_STREQ(t.sort_text, "untouched");
  EXPECT_STREQ(t.since_text, "untouched");
  EXPECT_STREQ(t.exclude_text, "untouched");
}

// The same Texts serves both calls, so the 0 left by /NOSORT must be overwritten and no option
// state may carry over.
TEST_F(ListerOptions, EachCallStartsAfresh) {
  Texts t;
  ASSERT_EQ(build("/NOSORT ", &t), 1);
  EXPECT_EQ(t.sort_given, 0);
  ASSERT_EQ(build(" ", &t), 1);
  EXPECT_EQ(t.sort_given, 1);
  EXPECT_STREQ(t.sort_text, "/SORT=(NAME,DIR)");
}

}  // namespace

namespace {

TEST(WriteListerTexts, TenExclusionsOfEightyCharactersFitWhole) {
  static SearchOptions o;
  o = SearchOptions{};
  o.sort_on = 0;
  o.exclusion_count = 10;
  std::string expected = "/EXCLUDE=(";
  for (int i = 0; i < 10; ++i) {
    std::string v(80, static_cast<char>('a' + i));
    std::memcpy(o.exclusions[i].raw, v.c_str(), v.size() + 1);
    expected += (i ? "," : "") + v;
  }
  expected += ")";
  Texts t;
  ASSERT_EQ(write_lister_texts(o, &t.sort_given, t.sort_text, &t.since_given, t.since_text, &t.before_given,
                               t.before_text, &t.exclude_count, t.exclude_text),
            1);
  EXPECT_EQ(std::string(t.exclude_text), expected);
  // 10 + 800 + 9 + 1 is 820 characters, and the NUL makes 821: the buffer is exactly full.
  EXPECT_EQ(expected.size() + 1, kExcludeTextSize);
  EXPECT_EQ(t.exclude_count, 10);
  EXPECT_EQ(t.sort_given, 0);
  EXPECT_STREQ(t.sort_text, "");
}

}  // namespace
