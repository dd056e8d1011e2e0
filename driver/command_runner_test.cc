/*
 * Checks how a command text is cut into words, when it is judged to need the command interpreter,
 * and what running it gives back. The first tests compare plain strings and start nothing. The
 * RunCommandTest ones start real scripts that write the arguments they received into a temporary
 * tree, so the exact words can be checked as well as the exit code. Their DOS paths resolve
 * through the drive map that SetUp installs before each test.
 */
#include "driver/command_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dosview/drives.h"
#include "platform/process/process.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"
#include "tests/testutil/fault_host.h"

namespace {

using Words = std::vector<std::string>;

struct SplitCase {
  // Printed when a case fails, because the text itself may hold control characters or bytes that
  // do not print.
  const char* name;
  std::string text;
  Words words;
};

TEST(SplitCommandWords, Table) {
  const SplitCase cases[] = {
      {"empty", "", {}},
      {"blanks only", " \t \r\n\v\f ", {}},
      {"one word", "KOLP.EXE", {"KOLP.EXE"}},
      {"leading and trailing blanks", "   LHA a  ", {"LHA", "a"}},
      {"several blanks are one separator", "A    B", {"A", "B"}},
      {"tab separates", "A\tB\t\tC", {"A", "B", "C"}},
      {"every control blank separates", "A\nB\vC\fD\rE", {"A", "B", "C", "D", "E"}},
      {"lister command", "KOLP.EXE @C:\\TEMP\\_KOLP_.RES C:\\A C:\\B",
       {"KOLP.EXE", "@C:\\TEMP\\_KOLP_.RES", "C:\\A", "C:\\B"}},
      // 0x95 0x5C is one character whose second byte is a backslash.
      {"double-byte with backslash second byte", "C:\\\x95\x5C X", {"C:\\\x95\x5C", "X"}},
      // A lead byte takes the byte after it, even a blank.
      {"lead byte takes a blank", "\x81\x20Z Y", {"\x81\x20Z", "Y"}},
      {"lead byte at the end", "A \x81", {"A", "\x81"}},
      {"bytes 0x80 and up are no blanks", "\xA0\xA1 B", {"\xA0\xA1", "B"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(split_command_words(c.text), c.words) << c.name;
  }
}

// A command that is too long is cut, not refused: words past kMaxCommandWords are dropped and the
// ones before it keep their order.
TEST(SplitCommandWords, TakesThirtyWordsOfThirtyFive) {
  std::string text;
  Words first30;
  for (int i = 1; i <= 35; ++i) {
    text += "W" + std::to_string(i) + " ";
    if (i <= kMaxCommandWords) first30.push_back("W" + std::to_string(i));
  }
  EXPECT_EQ(split_command_words(text), first30);
}

// The count is not capped as the split is, so comparing the two shows that words were dropped: 35
// are counted here where the split stops at its limit.
TEST(CountCommandWords, CountsPastTheLimit) {
  std::string text;
  for (int i = 1; i <= 35; ++i) text += "\tW" + std::to_string(i) + "  ";
  EXPECT_EQ(count_command_words(text), 35u);
  EXPECT_EQ(count_command_words("  "), 0u);
  // The literal is in two parts because "\x20A" would be read as one longer hex escape. 0x81 takes
  // the blank as its second byte, so the words are those two bytes with A, and then B.
  EXPECT_EQ(count_command_words("\x81\x20" "A B"), 2u);
}

struct InterpreterCase {
  const char* text;
  bool expected;
};

// Redirection is looked for in the whole text, also inside a word as in "-x>OUT", but .BAT only in
// the first word, where it need not be the end: "X.BATCH" counts.
TEST(NeedsInterpreter, Table) {
  const InterpreterCase cases[] = {
      {"KOLP.EXE @X C:\\", false},
      {"LHA.BAT a X", true},
      {"lha.bat a X", false},  // tried directly; the start runs it through COMSPEC
      {"X.BATCH a", true},
      {"LHA a -x>OUT X", true},
      {"LHA a <IN", true},
      {"LHA a X.BAT", false},  // only the first word is looked at for .BAT
      {"\x81>X", false},       // the '>' is the second byte of one character
  };
  for (const InterpreterCase& c : cases) {
    std::string text = c.text;
    Words words = split_command_words(text);
    // front() needs at least one word, so a blank text must not be added to this table.
    EXPECT_EQ(needs_interpreter(text, words.front()), c.expected) << c.text;
  }
}

// Real child programs, named by DOS paths through the drive map C=/.
class RunCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::map_drives("C=/", tree_.path());
    // Writes one argument per line and exits with REC_EXIT, or with 0 when that is unset or empty.
    // The redirection creates args.txt even without arguments, so a missing args.txt means the
    // script did not run.
    testutil::write_script(tree_.at("REC.EXE"),
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                               tree_.at("args.txt") + "\"\nexit ${REC_EXIT:-0}\n");
  }
  // Turns /t/REC.EXE into C:\t\REC.EXE, which is right only while C: stands for the host's root.
  // The result is pasted into command texts, so a blank in the tree's path would split it into two
  // words.
  std::string dos(const std::string& rel) {
    std::string host = tree_.at(rel), out = "C:";
    for (char c : host) out += (c == '/') ? '\\' : c;
    return out;
  }
  testutil::TempTree tree_;
  testutil::FaultHost host_;
};

TEST_F(RunCommandTest, BlankTextStartsNothing) {
  EXPECT_EQ(run_command(host_, "   \t "), 0);
  EXPECT_FALSE(tree_.exists("args.txt"));
}

TEST_F(RunCommandTest, DirectStartPassesTheWords) {
  EXPECT_EQ(run_command(host_, dos("REC.EXE") + "  @" + "R.RES\tC:\\A  C:\\B "), 0);
  EXPECT_EQ(tree_.read("args.txt"), "@R.RES\nC:\\A\nC:\\B\n");
}

TEST_F(RunCommandTest, ExitCodeIsReturned) {
  host_.fix_env("REC_EXIT", "1");
  EXPECT_EQ(run_command(host_, dos("REC.EXE") + " X"), 1);
  host_.fix_env("REC_EXIT", "7");
  EXPECT_EQ(run_command(host_, dos("REC.EXE") + " X"), 7);
}

TEST_F(RunCommandTest, RedirectionGoesThroughTheInterpreter) {
  EXPECT_EQ(run_command(host_, dos("REC.EXE") + " A >" + dos("out.txt")), 0);
  // The '>' and its target are gone from the arguments: the interpreter used them up, and the
  // program saw only A.
  EXPECT_EQ(tree_.read("args.txt"), "A\n");
  EXPECT_TRUE(tree_.exists("out.txt"));
}

TEST_F(RunCommandTest, MissingProgramIsTriedByTheInterpreter) {
  // The interpreter stand-in answers an unknown program with 1.
  EXPECT_EQ(run_command(host_, dos("NOSUCH.EXE") + " A"), 1);
}

TEST_F(RunCommandTest, BatchFilesRunThroughComspec) {
  testutil::write_script(tree_.at("SHELL.EXE"),
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                             tree_.at("shell.txt") + "\"\n");
  tree_.write("JOB.BAT", "");
  host_.fix_env("COMSPEC", tree_.at("SHELL.EXE"));
  // Lower case is tried directly, upper case goes to the interpreter first:
  // both end in COMSPEC.
  for (const char* name : {"job.bat", "JOB.BAT"}) {
    EXPECT_EQ(run_command(host_, dos(name) + " A  B"), 0) << name;
    // The shell gets "/c", the batch file and then the separate words. Even when job.bat was
    // typed, the path arrives with the name as the file bears it, JOB.BAT.
    EXPECT_EQ(tree_.read("shell.txt"), "/c\n" + dos("JOB.BAT") + "\nA\nB\n") << name;
  }
}

TEST_F(RunCommandTest, KilledChildIsNoExitCode) {
  // The script kills itself, so it ends without an exit status that could be returned.
  testutil::write_script(tree_.at("DIE.EXE"), "kill -9 $$\n");
  EXPECT_EQ(run_command(host_, dos("DIE.EXE")), kKilledBySignal);
}

}  // namespace
