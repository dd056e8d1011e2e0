/*
 * Checks next_token alone, then the ranges of the lexer's state and row tables, then whole lex_run
 * passes. The run tests put one recorder in each callback slot, so g_calls lists slot, token and
 * separator in call order, while g_answer decides what a recorder returns. Both are globals
 * because a callback gets just a token and a separator; the fixture resets them before a test and
 * empties the slots after it.
 */
#include "cli/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Token {
  std::string text;
  char separator;
  bool operator==(const Token& o) const { return text == o.text && separator == o.separator; }
};

std::ostream& operator<<(std::ostream& os, const Token& t) {
  // Going through unsigned char prints NUL as 0 and keeps bytes above 127 from showing as negative
  // numbers.
  return os << "[" << t.text << "] sep " << static_cast<int>(static_cast<unsigned char>(t.separator));
}

TEST(NextToken, EmptyTokensBetweenSeparatorsAndAfterTheEnd) {
  // A writable array is needed, since next_token puts a NUL over the separator it finds.
  char text[] = "a,,b";
  char sep = 'x';
  char* rest = nullptr;
  std::vector<Token> got;
  char* t = next_token(text, ",", &sep, &rest);
  got.push_back({t, sep});
  // The first two rounds use up the text. The other two start on the terminator and must still
  // give an empty token, not null.
  for (int i = 0; i < 4; ++i) {
    t = next_token(nullptr, ",", &sep, &rest);
    ASSERT_NE(t, nullptr);
    got.push_back({t, sep});
  }
  std::vector<Token> expected = {{"a", ','}, {"", ','}, {"b", '\0'}, {"", '\0'}, {"", '\0'}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(rest, text + 4);  // the terminating NUL
}

TEST(NextToken, OverwritesTheSeparatorAndReportsTheRest) {
  char text[] = "KEY=VALUE; more";
  char sep = 0;
  char* rest = nullptr;
  char* t = next_token(text, "=", &sep, &rest);
  EXPECT_EQ(t, text);
  EXPECT_STREQ(t, "KEY");
  EXPECT_EQ(sep, '=');
  // "=" stands at index 3, so the rest begins at index 4.
  EXPECT_EQ(rest, text + 4);
  // The set may change from call to call.
  t = next_token(nullptr, ";", &sep, &rest);
  EXPECT_STREQ(t, "VALUE");
  EXPECT_EQ(sep, ';');
  // An empty set matches no character, so the token runs to the end and keeps its leading blank.
  t = next_token(nullptr, "", &sep, &rest);
  EXPECT_STREQ(t, " more");
  EXPECT_EQ(sep, '\0');
}

TEST(NextToken, NewTextRestartsAndSeparatorAtTheStart) {
  char first[] = "x y";
  char sep = 0;
  char* rest = nullptr;
  next_token(first, " ", &sep, &rest);
  // Passing a new text drops the position saved in the first one, so "y" is never returned.
  char second[] = " z";
  char* t = next_token(second, " ", &sep, &rest);
  EXPECT_STREQ(t, "");
  EXPECT_EQ(sep, ' ');
  t = next_token(nullptr, " ", &sep, &rest);
  EXPECT_STREQ(t, "z");
  EXPECT_EQ(sep, '\0');
}

TEST(NextToken, SplitsByteByByte) {
  // 0x95 0x5C is one character whose trail byte is a backslash.
  char text[] = "\x95\x5c" "A/B";
  char sep = 0;
  char* rest = nullptr;
  char* t = next_token(text, "/", &sep, &rest);
  EXPECT_STREQ(t, "\x95\x5c" "A");
  EXPECT_EQ(sep, '/');
}

TEST(LexTables, StateRanges) {
  // Each range starts where the one before ends: 0+6=6, 6+5=11, 11+6=17, and 17+6 gives the row
  // count, 23.
  const LexState expected[] = {{0, 6}, {6, 5}, {11, 6}, {17, 6}};
  for (int i = 0; i < kLexStateCount; ++i) {
    EXPECT_EQ(LEX_STATE_TABLE[i].first_row, expected[i].first_row);
    EXPECT_EQ(LEX_STATE_TABLE[i].row_count, expected[i].row_count);
  }
  EXPECT_EQ(LEX_STATE_TABLE[3].first_row + LEX_STATE_TABLE[3].row_count, kLexRowCount);
  // No end-of-text row inside a list; the "=" row only after an option name.
  for (int r = 0; r < kLexRowCount; ++r) {
    // Rows from 17 on belong to the last state; row 6 below is the first row of the second state.
    if (r >= 17) {
      EXPECT_NE(LEX_ROW_TABLE[r].separator[0], '\0') << r;
    }
    if (r != 6) {
      EXPECT_NE(LEX_ROW_TABLE[r].separator[0], '=') << r;
    }
  }
}

// A recorder for what the lexer hands to the six slots.
std::vector<std::string> g_calls;
// Seven elements, so that slot numbers 1 to 6 index it directly.
StatusCode g_answer[7];

// Each slot number makes a separate function, which is how a recorder knows its slot. Slot 2 with
// token "X" and a blank gives "2:X: ".
template <int Slot>
StatusCode record(const char* token, char separator) {
  std::string s = std::to_string(Slot) + ":" + token + ":";
  s += separator == '\0' ? std::string("END") : std::string(1, separator);
  g_calls.push_back(s);
  return g_answer[Slot];
}

class LexRun : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    for (StatusCode& a : g_answer) a = LEX_OK;
    lex_set_check_callback(record<1>, SLOT_ITEM_CHECK);
    lex_set_check_callback(record<2>, SLOT_OPTION_NAME);
    lex_set_check_callback(record<3>, SLOT_VALUE_CHECK);
    lex_set_store_callback(record<4>, SLOT_ITEM_STORE);
    lex_set_store_callback(record<5>, SLOT_OPTION_STORE);
    lex_set_store_callback(record<6>, SLOT_VALUE_STORE);
    lex_set_option_char('/');
  }
  void TearDown() override {
    for (int slot = 1; slot <= 3; ++slot) lex_set_check_callback(nullptr, slot);
    for (int slot = 4; slot <= 6; ++slot) lex_set_store_callback(nullptr, slot);
    lex_set_option_char('/');
  }
  StatusCode run(const std::string& text) { return lex_run(LEX_STATE_TABLE, LEX_ROW_TABLE, text.c_str()); }
};

TEST_F(LexRun, WorkedExample) {
  // The check slot runs before the store slot for the same token. The "/" after x both ends that
  // item and opens the next option.
  EXPECT_EQ(run("/EXCLUDE=(a,b) x/KEEP"), LEX_OK);
  std::vector<std::string> expected = {"2:EXCLUDE:=", "5:EXCLUDE:=", "3:a:,", "6:a:,", "3:b:)", "6:b:)",
                                       "1:x:/",       "4:x:/",       "2:KEEP:END", "5:KEEP:END"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(LexRun, QuotedStretchTakesEverythingUpToTheApostrophe) {
  EXPECT_EQ(run("/LHA='-x /y,(z)' b"), LEX_OK);
  std::vector<std::string> expected = {"2:LHA:=", "5:LHA:=", "3:-x /y,(z):'", "6:-x /y,(z):'", "1:b:END",
                                       "4:b:END"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(LexRun, EmptyItemsAreNotStored) {
  EXPECT_EQ(run("  ,\t"), LEX_OK);
  // Blanks skip both actions; an empty token before "," or a tab is still checked.
  std::vector<std::string> expected = {"1::,", "1::\t"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(LexRun, CheckAnswerTwoSkipsTheStore) {
  g_answer[1] = LEX_SKIP_STORE;
  // Skipping the store does not end the run, so b is still checked.
  EXPECT_EQ(run("a b"), LEX_OK);
  std::vector<std::string> expected = {"1:a: ", "1:b:END"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(LexRun, CallbackStatusStopsTheRun) {
  g_answer[2] = STS_AMBOPT;
  // A fault from the check leaves slot 5 uncalled; the second run gets as far as storing v. In
  // neither run is /Y reached.
  EXPECT_EQ(run("/X /Y"), STS_AMBOPT);
  EXPECT_EQ(g_calls, std::vector<std::string>{"2:X: "});
  g_calls.clear();
  g_answer[2] = LEX_OK;
  g_answer[6] = STS_OVER;
  EXPECT_EQ(run("/X=v /Y"), STS_OVER);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"2:X:=", "5:X:=", "3:v: ", "6:v: "}));
}

TEST_F(LexRun, MissingRows) {
  // A "=" where no row takes it has its own status. Other characters without a row, and a text
  // that ends too early, give STS_SYNTAX.
  EXPECT_EQ(run("a=b"), STS_NONEVALUE);
  EXPECT_EQ(run("/X=a=b"), STS_NONEVALUE);
  EXPECT_EQ(run("/X,"), STS_SYNTAX);
  EXPECT_EQ(run("/X=(a"), STS_SYNTAX);
  EXPECT_EQ(run("/X='a"), STS_SYNTAX);
  EXPECT_EQ(run("/X="), STS_SYNTAX);
  EXPECT_EQ(run("/"), STS_INVOPT);
}

TEST_F(LexRun, OptionCharacterCanChange) {
  lex_set_option_char('-');
  // With "-" as the option character, "/" is an ordinary part of the name.
  EXPECT_EQ(run("-A/B -C"), LEX_OK);
  std::vector<std::string> expected = {"2:A/B: ", "5:A/B: ", "2:C:END", "5:C:END"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(LexRun, LongestTextAndOneMore) {
  std::string text(kLexTextMax, 'a');
  EXPECT_EQ(run(text), LEX_OK);
  ASSERT_EQ(g_calls.size(), 2u);
  // The record is "1:" (2 characters), the token, then ":END" (4 characters).
  EXPECT_EQ(g_calls[0].size(), 2 + kLexTextMax + 4);
  g_calls.clear();
  // The length is refused before the first token, so no recorder runs.
  EXPECT_EQ(run(text + "a"), STS_OVER);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(LexRun, EmptySlotsCountAsSuccess) {
  for (int slot = 1; slot <= 3; ++slot) lex_set_check_callback(nullptr, slot);
  for (int slot = 4; slot <= 6; ++slot) lex_set_store_callback(nullptr, slot);
  EXPECT_EQ(run("/A=(b,c) d"), LEX_OK);
  EXPECT_TRUE(g_calls.empty());
}

StatusCode noop(const char*, char) { return LEX_OK; }

TEST(LexDeathTest, InvalidSlotEndsTheProgramWithFailure) {
  // This style runs the test program again for each death check instead of continuing from a plain
  // fork.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The calls try slots just outside each setter's range, which is 1 to 3 for checks and 4 to 6
  // for stores.
  EXPECT_EXIT(lex_set_check_callback(noop, 4), testing::ExitedWithCode(1), "^Invaild Set mode$");
  EXPECT_EXIT(lex_set_check_callback(noop, 0), testing::ExitedWithCode(1), "^Invaild Set mode$");
  EXPECT_EXIT(lex_set_store_callback(noop, 3), testing::ExitedWithCode(1), "^Invaild Set mode$");
  EXPECT_EXIT(lex_set_store_callback(noop, 7), testing::ExitedWithCode(1), "^Invaild Set mode$");
}

}  // namespace
