// Partial results through the real binary: a lister or an LHA that left
// entries out, list lines long only by their trailing blanks, and the
// run's own files kept out of what LHA is given.
#include <string>

#include "tests/e2e/zarbel_fixture_test.h"

namespace zarbel_e2e {
namespace {

using Files = std::set<std::string>;

// Checks what the program makes of incomplete or awkward lists and of an archiver that skipped
// files. Each test sets the list that the fake lister copies out, picks the fakes' exit codes
// through the environment, and then compares the exit code, stderr, the response file LHA got and
// what remains in the work directory. Lister exit 3 and LHA exit 1 mean a partial result: the run
// goes on or keeps its archive, yet ends with 1. Messages are compared in CP932, here as a line of
// their own after a line break.
std::string yellow(const char* utf8) { return "\n" + cp(utf8) + "\n"; }

// The list ends in a "# left out: N" line when the lister counted; the message must repeat that
// number, or do without one when the line is missing.
struct ListerPartialCase {
  const char* name;
  std::string list;
  Lines extra_args;
  const char* message;
  Files left;
};

TEST_F(ZarbelRun, ListerThatLeftEntriesOutStillGivesAnArchiveAndExitOne) {
  const ListerPartialCase cases[] = {
      {"counted", "C:\\DATA\\A.TXT\nC:\\DATA\\B.TXT\n# left out: 2\n", {},
       "ﾘｽﾄに載せられなかった項目が 2 件あります(上に表示)。", {}},
      {"the last count is the one", "# left out: 9\nC:\\DATA\\A.TXT\nC:\\DATA\\B.TXT\n# left out: 12\n",
       {}, "ﾘｽﾄに載せられなかった項目が 12 件あります(上に表示)。", {}},
      {"no count line", "C:\\DATA\\A.TXT\nC:\\DATA\\B.TXT\n", {},
       "ﾘｽﾄに載せられなかった項目があります(上に表示)。", {}},
      {"with keep", "C:\\DATA\\A.TXT\nC:\\DATA\\B.TXT\n# left out: 1\n", {"/KEEP"},
       "ﾘｽﾄに載せられなかった項目が 1 件あります(上に表示)。",
       {"_KOLP_.RES", "_TEMP_.DAT"}},
  };
  // In the second row a count of 9 comes before the paths and 12 after them; the message must say
  // 12, so a reader that stops at the first count fails here.
  for (const ListerPartialCase& c : cases) {
    reset();
    set_list(c.list);
    Lines args = c.extra_args;
    args.push_back("C:\\DATA\\");
    auto r = zarbel(args, {{"KOLP_EXIT", "3"}});
    EXPECT_EQ(r.exit_code, 1) << c.name << r.err;
    // An assertion, because the response file read next exists only if the fake LHA ran.
    ASSERT_TRUE(lha_ran()) << c.name << r.err;
    // The comment never reaches LHA.
    EXPECT_EQ(lha_response(), (Lines{"C:\\DATA\\A.TXT", "C:\\DATA\\B.TXT"})) << c.name;
    EXPECT_NE(r.err.find(yellow(c.message)), std::string::npos) << c.name << r.err;
    EXPECT_EQ(work_files(), c.left) << c.name;
  }
}

// The list and its count line are as usable as with exit 3, so only the exit code tells a partial
// list from a failed lister.
TEST_F(ZarbelRun, ListerExitOneStillStopsEvenWithACountLine) {
  set_list("C:\\DATA\\A.TXT\n# left out: 2\n");
  auto r = zarbel({"C:\\DATA\\"}, {{"KOLP_EXIT", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(lha_ran());
  EXPECT_EQ(work_files(), Files{});
}

TEST_F(ZarbelRun, LhaThatLeftFilesOutIsReportedAndItsResponseFileStays) {
  auto r = zarbel({"C:\\DATA\\"}, {{"LHA_EXIT", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(yellow("LHA が格納できなかったファイルがあります(上に表示)。アーカイブは作成されました。"
                              "LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(C:\\work\\_LHA_.RES)は残します。")),
            std::string::npos)
      << r.err;
  // Exit 1 from LHA must not also be reported as an error end, the wording used for codes such as
  // 3.
  EXPECT_EQ(r.err.find(cp("エラー終了")), std::string::npos) << r.err;
  EXPECT_EQ(work_files(), Files{"_LHA_.RES"});
  EXPECT_EQ(lha_response(), Lines{"C:\\DATA\\A.TXT"});
}

TEST_F(ZarbelRun, BothLeftSomethingOut) {
  set_list("C:\\DATA\\A.TXT\n# left out: 3\n");
  auto r = zarbel({"C:\\DATA\\"}, {{"KOLP_EXIT", "3"}, {"LHA_EXIT", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  // The two notices are looked for separately, so their order is left open; neither may suppress
  // the other.
  EXPECT_NE(r.err.find(cp("LHA が格納できなかったファイルがあります")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(cp("ﾘｽﾄに載せられなかった項目が 3 件あります")), std::string::npos) << r.err;
}

struct LongLineCase {
  const char* name;
  std::string line;
  bool taken;
};

TEST_F(ZarbelRun, ListLinesLongOnlyByTrailingBlanksAreTrimmedAndTaken) {
  // "C:\DATA\" takes 8 characters, so 247 letters bring the path to exactly 255, the longest that
  // is accepted.
  const std::string path = "C:\\DATA\\" + std::string(255 - 8, 'L');
  ASSERT_EQ(path.size(), 255u);
  // Length is judged after trailing blanks, tabs and CR are dropped: 255 plus 9000 blanks passes,
  // while 256 letters fail. Leading blanks count, and so do blanks in front of later text, even
  // when that text lies thousands of characters on.
  const LongLineCase cases[] = {
      {"255 and blanks", path + std::string(100, ' '), true},
      {"255 and a tab and CR", path + " \t\r", true},
      {"255 and blanks past any buffer", path + std::string(9000, ' '), true},
      {"256", path + "M", false},
      {"text after many blanks", path + std::string(5000, ' ') + "X", false},
      {"text after many leading blanks", std::string(5000, ' ') + "C:\\DATA\\A.TXT", false},
  };
  for (const LongLineCase& c : cases) {
    reset();
    // Good lines stand on both sides, to show that a trimmed line does not disturb the next one
    // and that a refused line stops the whole run, not just its own entry.
    set_list("C:\\DATA\\A.TXT\n" + c.line + "\nC:\\DATA\\B.TXT\n");
    auto r = zarbel({"C:\\DATA\\"});
    if (c.taken) {
      EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
      EXPECT_EQ(lha_response(), (Lines{"C:\\DATA\\A.TXT", path, "C:\\DATA\\B.TXT"})) << c.name;
    } else {
      EXPECT_EQ(r.exit_code, 1) << c.name;
      EXPECT_NE(r.err.find(cp("ﾘｽﾄの行が長すぎます。")), std::string::npos) << c.name << r.err;
      EXPECT_FALSE(lha_ran()) << c.name;
    }
    EXPECT_EQ(work_files(), Files{}) << c.name;
  }
}

TEST_F(ZarbelRun, OwnFilesAreNeverHandedToLha) {
  // Listed under other spellings and from an earlier /KEEP run; the archive
  // (UPDATE gets .LZH) is resolved in the current directory C:\cwd, where
  // an earlier run left it.
  tree_.write("cwd/UPDATE.LZH", "earlier archive");
  // Own files must be recognised whatever the letter case, through "..", and without a drive
  // letter. The lock file counts as one of them too. Only A.TXT and the last two lines may pass.
  set_list("C:\\DATA\\A.TXT\n"
           "C:\\work\\_KOLP_.RES\n"
           "c:\\WORK\\_temp_.dat\n"
           "C:\\work\\..\\work\\_LHA_.RES\n"
           "C:\\work\\_ZARBEL_.LCK\n"
           "C:\\cwd\\UPDATE.LZH\n"
           "\\cwd\\update.lzh\n"
           "C:\\cwd\\UPDATE\n"
           "C:\\DATA\\_KOLP_.RES\n");
  auto r = zarbel({"C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Same names elsewhere, and a file named like the archive without its
  // extension, are ordinary files.
  EXPECT_EQ(lha_response(), (Lines{"C:\\DATA\\A.TXT", "C:\\cwd\\UPDATE", "C:\\DATA\\_KOLP_.RES"}));
}

}  // namespace
}  // namespace zarbel_e2e
