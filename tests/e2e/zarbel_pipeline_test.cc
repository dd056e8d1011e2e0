// The backup pipeline through the real binary: both command lines, both
// response files, the files left in the work directory, the exit codes.
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/zarbel_fixture_test.h"
#include "tests/testutil/reachable_bin.h"

namespace zarbel_e2e {
namespace {

using Files = std::set<std::string>;

// Drives whole backup runs against the fake companions and checks each stage: the lister's command
// line and response file, the filtered list given to LHA, LHA's command line, and the files left
// behind. Many tests are tables whose rows begin with reset(), since the records of an earlier row
// would otherwise make a program look as if it had run. reset() leaves the fake list alone, so the
// one from SetUp() or set_list() serves every row. The later tests break one stage at a time and
// check which message appears and which files survive.
TEST_F(ZarbelRun, DefaultRunPassesFileLinesToLha) {
  // Covers the line kinds of a list: a folder marked <DIR> and blank lines are dropped, trailing
  // blanks and tabs are cut, but leading blanks stay because they may belong to the name.
  set_list("C:\\DATA\\SUB <DIR>\n"
           "\n"
           "C:\\DATA\\A.TXT   \t\n"
           "   \n"
           "  C:\\DATA\\LEAD.TXT \n"
           "C:\\DATA\\SUB\\B.TXT\n");
  auto r = zarbel({"C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(kolp_who(), "path\n");
  EXPECT_EQ(kolp_args(), (Lines{"@C:\\work\\_KOLP_.RES", "C:\\DATA\\"}));
  EXPECT_EQ(kolp_response(), default_kolp_response());
  EXPECT_EQ(lha_args(), (Lines{"a", "-x", "UPDATE", "@C:\\work\\_LHA_.RES"}));
  // Files only: LHA stores the folders on their paths itself.
  EXPECT_EQ(lha_response(), (Lines{"C:\\DATA\\A.TXT", "  C:\\DATA\\LEAD.TXT", "C:\\DATA\\SUB\\B.TXT"}));
  EXPECT_EQ(work_files(), Files{});

  const std::string progress =
      "\n" + cp("ﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集中．．．") + "\nKOLP.EXE @C:\\work\\_KOLP_.RES C:\\DATA\\\n" +
      "\n" + cp("LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ作成中．．．") + "\nC:\\work\\_LHA_.RES\n" +
      "\n" + cp("LHA 起動中．．．") + "\nLHA a -x UPDATE @C:\\work\\_LHA_.RES\n";
  // Then the closing line of the finished run, naming the archive.
  ASSERT_GE(r.err.size(), progress.size()) << r.err;
  // Compared as one block, so the order of the three stages and the echoed command lines are fixed
  // as well.
  EXPECT_EQ(r.err.substr(0, progress.size()), progress);
  const std::string closing = r.err.substr(progress.size());
  EXPECT_EQ(closing.rfind("\n", 0), 0u) << closing;
  // Searching from position 1 skips the opening line break; the next one must be the last
  // character, which makes the closing message exactly one line.
  EXPECT_EQ(closing.find('\n', 1), closing.size() - 1) << closing;
  EXPECT_NE(closing.find("UPDATE.LZH\n"), std::string::npos) << closing;
}

TEST_F(ZarbelRun, WithoutDirectoryNamesFoldersStayOutOfTheResponseFile) {
  set_list("C:\\DATA\\SUB <DIR>\nC:\\DATA\\SUB\\B.TXT\n");
  auto r = zarbel({"/NOXDIR", "C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lha_response(), (Lines{"C:\\DATA\\SUB\\B.TXT"}));
}

TEST_F(ZarbelRun, StartDirectoriesGoToTheListerAsWritten) {
  tree_.mkdir("DATA/SUB");
  // One argument with commas becomes three lister arguments. Letter case, "..." and "*" are left
  // for the lister, and no backslash is added to C:\DATA.
  auto r = zarbel({"C:\\DATA,c:\\data\\...\\sub,C:\\DATA\\*\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(kolp_args(),
            (Lines{"@C:\\work\\_KOLP_.RES", "C:\\DATA", "c:\\data\\...\\sub", "C:\\DATA\\*\\"}));
}

TEST_F(ZarbelRun, OnlyDirectoryLinesGiveAnEmptyResponseFileAndLhaStillRuns) {
  set_list("C:\\DATA\\X <DIR>\nC:\\DATA\\Y <DIR>  \n");
  auto r = zarbel({"C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Guards the next line: an empty response file and one that was never recorded are different
  // results.
  ASSERT_TRUE(lha_ran());
  EXPECT_EQ(lha_response(), Lines{});
}

// The response is the full expected file, line by line, so both a missing line and a changed order
// fail.
struct OptionLinesCase {
  const char* name;
  Lines args;
  Lines response;
};

TEST_F(ZarbelRun, SearchOptionsGiveTheListerResponseLines) {
  const std::string out = "/OUT=C:\\work\\_TEMP_.DAT";
  // Each row changes one part of the default response. An option switched off loses its line, a
  // date is padded (95-1-9 becomes 95-01-09), and short sort keys are written out (t,rs becomes
  // TIME,RSIZE). /SINCE stays as a bare line when no date is given.
  const OptionLinesCase cases[] = {
      {"no recurse", {"/NORECURSE"}, {"/BAT/NOHEAD/NOTRAIL", out, "/SORT=(NAME,DIR)", "/SINCE"}},
      {"dated since", {"/SINCE=95-1-9"},
       {"/BAT/NOHEAD/NOTRAIL", out, "/RECURSE", "/SORT=(NAME,DIR)", "/SINCE=95-01-09"}},
      {"before and exclusion after since", {"/NOSORT", "/BEFORE=95-12-31", "/EXCLUDE=*.BAK"},
       {"/BAT/NOHEAD/NOTRAIL", out, "/RECURSE", "/SINCE", "/BEFORE=95-12-31", "/EXCLUDE=*.BAK"}},
      {"sort keys", {"/SORT=(t,rs)"},
       {"/BAT/NOHEAD/NOTRAIL", out, "/RECURSE", "/SORT=(TIME,RSIZE)", "/SINCE"}},
  };
  for (const OptionLinesCase& c : cases) {
    reset();
    Lines args = c.args;
    args.push_back("C:\\DATA\\");
    auto r = zarbel(args);
    EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_EQ(kolp_response(), c.response) << c.name;
  }
}

// LHA's arguments are compared only in rows where it is expected to run.
struct SwitchCase {
  const char* name;
  Lines args;
  bool lha_runs;
  Lines lha_args;  // when it runs
  Files left;      // in the work directory afterwards
};

TEST_F(ZarbelRun, SwitchesDecideTheLhaRunAndTheFilesLeft) {
  const std::string res = "@C:\\work\\_LHA_.RES";
  // /KEEP governs the lister's two files and /NODELETE the LHA response file, independently of
  // each other and of /NOEXEC. The -x switch and the /LHA value share one word: "-x" and "r2" give
  // "-xr2", /NOXDIR leaves "-r2", and with neither part the word is left out altogether.
  const SwitchCase cases[] = {
      {"defaults", {}, true, {"a", "-x", "UPDATE", res}, {}},
      {"keep", {"/KEEP"}, true, {"a", "-x", "UPDATE", res}, {"_KOLP_.RES", "_TEMP_.DAT"}},
      {"no delete", {"/NODELETE"}, true, {"a", "-x", "UPDATE", res}, {"_LHA_.RES"}},
      {"keep, no delete", {"/KEEP", "/NODELETE"}, true, {"a", "-x", "UPDATE", res},
       {"_KOLP_.RES", "_TEMP_.DAT", "_LHA_.RES"}},
      {"no exec", {"/NOEXEC"}, false, {}, {}},
      {"no exec, no delete", {"/NOEXEC", "/NODELETE"}, false, {}, {"_LHA_.RES"}},
      {"no exec, keep", {"/NOEXEC", "/KEEP"}, false, {}, {"_KOLP_.RES", "_TEMP_.DAT"}},
      {"lha options", {"/LHA=r2"}, true, {"a", "-xr2", "UPDATE", res}, {}},
      {"no xdir, lha options", {"/NOXDIR", "/LHA=r2"}, true, {"a", "-r2", "UPDATE", res}, {}},
      {"no xdir", {"/NOXDIR"}, true, {"a", "UPDATE", res}, {}},
      {"abbreviations", {"/EXE", "/NOR", "/K"}, true, {"a", "-x", "UPDATE", res},
       {"_KOLP_.RES", "_TEMP_.DAT"}},
  };
  for (const SwitchCase& c : cases) {
    reset();
    Lines args = c.args;
    args.push_back("C:\\DATA\\");
    auto r = zarbel(args);
    EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_EQ(lha_ran(), c.lha_runs) << c.name;
    // The second condition avoids reading a record that does not exist when the check above has
    // already failed.
    if (c.lha_runs && lha_ran()) {
      EXPECT_EQ(lha_args(), c.lha_args) << c.name;
    }
    EXPECT_EQ(work_files(), c.left) << c.name;
  }
}

TEST_F(ZarbelRun, ArchiveAndResponseNamesAreResolvedInTheCurrentDirectory) {
  auto r = zarbel({"C:\\DATA\\", "BACK", "MY.RES", "/NODELETE"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Names given by the user reach LHA as full paths, unlike the default UPDATE, which is passed
  // bare.
  EXPECT_EQ(lha_args(), (Lines{"a", "-x", "C:\\cwd\\BACK", "@C:\\cwd\\MY.RES"}));
  EXPECT_TRUE(tree_.exists("cwd/MY.RES"));
  // /NODELETE kept the response file, but under its own name in C:\cwd, so the work directory ends
  // up empty.
  EXPECT_EQ(work_files(), Files{});
}

// lha_ran() is expected exactly when exit_code is 0, so no separate field is needed for it.
struct ListerCase {
  const char* name;
  Env env;
  Lines extra_args;
  int exit_code;
  const char* message;  // utf8 text that stderr must hold, or null for none of ours
  Files left;
};

TEST_F(ZarbelRun, ListerResults) {
  // The fake copies its list before it exits or kills itself, so with /KEEP a failed or killed
  // lister still leaves _TEMP_.DAT. Only the rows where no list is written leave the response file
  // alone. Exit 2 is treated like 0 and the archive is made.
  const ListerCase cases[] = {
      {"exit 1 is the lister's own failure", {{"KOLP_EXIT", "1"}}, {}, 1, nullptr, {}},
      {"exit 1 with keep", {{"KOLP_EXIT", "1"}}, {"/KEEP"}, 1, nullptr,
       {"_KOLP_.RES", "_TEMP_.DAT"}},
      {"exit 2 counts as success", {{"KOLP_EXIT", "2"}}, {}, 0, nullptr, {}},
      {"killed", {{"KOLP_KILL", "1"}}, {}, 1, "ﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集ﾌﾟﾛｸﾞﾗﾑ(KOLP.EXE)が強制終了されました。", {}},
      {"killed with keep", {{"KOLP_KILL", "1"}}, {"/KEEP"}, 1,
       "ﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集ﾌﾟﾛｸﾞﾗﾑ(KOLP.EXE)が強制終了されました。", {"_KOLP_.RES", "_TEMP_.DAT"}},
      {"no list", {{"KOLP_NO_LIST", "1"}}, {}, 1, "バックアップ対象のファイルが存在しません。", {}},
      {"no list with keep", {{"KOLP_NO_LIST", "1"}}, {"/KEEP"}, 1,
       "バックアップ対象のファイルが存在しません。", {"_KOLP_.RES"}},
  };
  for (const ListerCase& c : cases) {
    reset();
    Lines args = c.extra_args;
    args.push_back("C:\\DATA\\");
    auto r = zarbel(args, c.env);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.err;
    EXPECT_EQ(lha_ran(), c.exit_code == 0) << c.name;
    EXPECT_EQ(work_files(), c.left) << c.name;
    if (c.message) {
      EXPECT_NE(r.err.find("\n" + cp(c.message) + "\n"), std::string::npos) << c.name;
    } else if (c.exit_code != 0) {
      // Only the progress line: the lister has spoken for itself.
      const std::string progress = cp("ﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集中．．．");
      // The inner search finds the progress text; adding its length and 1 steps past its line
      // break to the echoed command line. The next line break must then be the last character of
      // stderr, so nothing of ours follows that command line.
      EXPECT_EQ(r.err.find('\n', r.err.find(progress) + progress.size() + 1), r.err.size() - 1) << c.name << r.err;
    }
  }
}

TEST_F(ZarbelRun, ListFromAnEarlierKeepRunIsNeverUsed) {
  // The old list names a valid-looking file. If it were still there after the lister wrote
  // nothing, LHA would be started on outdated entries.
  tree_.write("work/_TEMP_.DAT", "C:\\DATA\\OLD.TXT\n");
  auto r = zarbel({"C:\\DATA\\"}, {{"KOLP_NO_LIST", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(cp("バックアップ対象のファイルが存在しません。")), std::string::npos);
  EXPECT_FALSE(lha_ran());
  EXPECT_EQ(work_files(), Files{});
}

TEST_F(ZarbelRun, NoListerOnThePath) {
  std::filesystem::remove(tree_.at("fake/KOLP.EXE"));
  auto r = zarbel({"/KEEP", "C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 1);
  // The whole of stderr is compared: no progress line may come before the message. The empty work
  // directory below shows that /KEEP does not leave a response file when there is no lister to use
  // it.
  EXPECT_EQ(r.err, "\n" + cp("起動イメージ(kolp)が存在しません。") + "\n");
  EXPECT_EQ(work_files(), Files{});
}

TEST_F(ZarbelRun, WorkDirectoryThatCannotBeWritten) {
  auto r = zarbel({"/KEEP", "C:\\DATA\\"}, {{"TMP", "C:\\NOWHERE"}});
  EXPECT_EQ(r.exit_code, 1);
  // The lock is the first file a run makes there, but the user is told of
  // the lister's response file, as always.
  EXPECT_EQ(r.err, "Output File(C:\\NOWHERE\\_KOLP_.RES) not Created\n");
  EXPECT_FALSE(lister_ran());
}

TEST_F(ZarbelRun, WorkDirectoryWithoutWriteRights) {
  // Root passes over permission bits, so a read-only folder would still be writable for it. The
  // program has to run as another user, and only root can switch to one.
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run as nobody";
  }
  tree_.mkdir("ro");
  ::chmod(tree_.path().c_str(), 0755);
  ::chmod(tree_.at("ro").c_str(), 0555);
  ::chmod(tree_.at("cwd").c_str(), 0777);
  auto r = run_argv({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                     testutil::reachable_bin_path("zarbel")},
                    {"C:\\DATA\\"}, {{"TMP", "C:\\ro"}});
  // Here 127 is taken to mean that the program could not be started as that user, which says
  // nothing about the behaviour under test.
  if (r.exit_code == 127) GTEST_SKIP() << r.err;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Output File(C:\\ro\\_KOLP_.RES) not Created\n");
  EXPECT_FALSE(lister_ran());
  EXPECT_TRUE(files_in("ro").empty());
}

// A program file that is found but cannot be run, and an interpreter that
// cannot be started either (a batch file without COMSPEC).
struct UnstartableCase {
  // The program field is the file under fake/ that loses its execute right.
  const char* name;
  const char* program;
  std::string message;
  Files left;
};

TEST_F(ZarbelRun, ProgramsThatCannotBeStarted) {
  const UnstartableCase cases[] = {
      {"lister", "KOLP.EXE", "ﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集ﾌﾟﾛｸﾞﾗﾑ(KOLP.EXE)が起動できません。", {}},
      {"archiver", "LHA.EXE",
       "LHA が起動できません。LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(C:\\work\\_LHA_.RES)は残します。", {"_LHA_.RES"}},
  };
  tree_.write("fake/COMMAND.BAT", "");
  for (const UnstartableCase& c : cases) {
    reset();
    // Both fakes are written anew because the row before took the execute right from one of them.
    // The archiver row needs a working lister, or LHA would never be reached.
    write_kolp("fake/KOLP.EXE", "path");
    testutil::write_script(tree_.at("fake/LHA.EXE"), lha_script(tree_.at("fake")));
    // Read and write rights remain, so the file is still found on PATH but cannot be executed.
    std::filesystem::permissions(tree_.at(std::string("fake/") + c.program),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto r = zarbel({"C:\\DATA\\"});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_NE(r.err.find("\n" + cp(c.message.c_str()) + "\n"), std::string::npos)
        << c.name << r.err;
    // A lister that never started leaves nothing. By the time LHA fails its response file is
    // complete, and it is kept so that the user can run LHA by hand.
    EXPECT_EQ(work_files(), c.left) << c.name;
  }
}

TEST_F(ZarbelRun, KolpbIsFoundWhenKolpIsAbsent) {
  std::filesystem::remove(tree_.at("fake/KOLP.EXE"));
  write_kolp("fake/KOLPB.EXE", "kolpb");
  auto r = zarbel({"C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(kolp_who(), "kolpb\n");
  // The echoed command line must name the program actually chosen, not the usual KOLP.EXE.
  EXPECT_NE(r.err.find("KOLPB.EXE @C:\\work\\_KOLP_.RES C:\\DATA\\\n"), std::string::npos);
}

TEST_F(ZarbelRun, KolpInTheCurrentDirectoryComesFirst) {
  // The copy under fake/ stays on PATH, so both can be found and the recorded word tells which one
  // ran.
  write_kolp("cwd/KOLP.EXE", "cwd");
  auto r = zarbel({"C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(kolp_who(), "cwd\n");
  EXPECT_NE(r.err.find("KOLP.EXE @C:\\work\\_KOLP_.RES C:\\DATA\\\n"), std::string::npos);
}

struct LhaFailCase {
  const char* name;
  Env env;
  const char* message;
};

TEST_F(ZarbelRun, FailedLhaRunFailsAndKeepsItsResponseFile) {
  // Exit 3 and a kill get different wording, but both fail the run and keep the response file
  // although /NODELETE was not given. Exit 1 is no row here because it stands for a partial
  // archive.
  const LhaFailCase cases[] = {
      {"exit code 3", {{"LHA_EXIT", "3"}},
       "LHA がエラー終了しました(終了コード 3)。LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(C:\\work\\_LHA_.RES)は残します。"},
      {"killed", {{"LHA_KILL", "1"}},
       "LHA が強制終了されました。LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(C:\\work\\_LHA_.RES)は残します。"},
  };
  for (const LhaFailCase& c : cases) {
    reset();
    auto r = zarbel({"C:\\DATA\\"}, c.env);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_NE(r.err.find("\n" + cp(c.message) + "\n"), std::string::npos)
        << c.name << r.err;
    EXPECT_EQ(work_files(), Files{"_LHA_.RES"}) << c.name;
  }
}

TEST_F(ZarbelRun, MissingLhaIsAFailure) {
  std::filesystem::remove(tree_.at("fake/LHA.EXE"));
  auto r = zarbel({"C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 1);
  // A missing LHA also shows up as code 1, yet it must be reported as an error end and not as the
  // partial result that a real LHA exit 1 means, since no archive was made.
  EXPECT_NE(r.err.find(cp("LHA がエラー終了しました(終了コード 1)。")), std::string::npos) << r.err;
  EXPECT_EQ(work_files(), Files{"_LHA_.RES"});
}

TEST_F(ZarbelRun, RedirectionInLhaOptionsGoesThroughTheInterpreter) {
  // The quotes keep the blank and the ">" inside the option value. Only "n" joins the -x switch;
  // the redirection never becomes an LHA argument, and LHA's output lands in OUT.TXT in the root
  // of drive C.
  auto r = zarbel({"/LHA='n >C:\\OUT.TXT'", "C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lha_args(), (Lines{"a", "-xn", "UPDATE", "@C:\\work\\_LHA_.RES"}));
  EXPECT_EQ(tree_.read("OUT.TXT"), "LHA OUTPUT\n");
}

TEST_F(ZarbelRun, LhaResponseFileThatCannotBeCreated) {
  // The response name resolves to an existing directory.
  auto r = zarbel({"C:\\DATA\\", "UPDATE", "C:\\DATA"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("\n" + cp("LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙがオープンできません。") + "\n"),
            std::string::npos) << r.err;
  EXPECT_FALSE(lha_ran());
  // The list is kept even without /KEEP, while the lister's response file is removed as usual.
  EXPECT_EQ(work_files(), Files{"_TEMP_.DAT"});
}

TEST_F(ZarbelRun, WriteFailuresRemoveTheFileBeingWritten) {
  // 512-byte blocks: no file of zarbel's may grow past the limit; the fake
  // lister lifts it for itself.
  std::string list;
  // Gives 3890 bytes of paths, well past one 512-byte block, while the lister's response file is
  // far below it. With a limit of 1 the first failure therefore falls on the LHA response file.
  for (int i = 0; i < 200; ++i) list += "C:\\DATA\\FILE" + std::to_string(i) + ".TXT\n";
  set_list(list);
  const std::string write_error = "\n" + cp("書き込みエラーがおきました。") + "\n";

  // The limit is set with XFSZ ignored, so an oversized write returns an error that the program
  // can report instead of killing it.
  auto r = zarbel_limited("1", {"C:\\DATA\\"}, {{"KOLP_LIMIT", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(write_error), std::string::npos) << r.err;
  EXPECT_FALSE(lha_ran());
  EXPECT_EQ(work_files(), Files{});

  reset();
  // With a limit of 0 the lister's response file already fails. The message is then the whole of
  // stderr, the lister is not started, and /KEEP does not save the unfinished file.
  r = zarbel_limited("0", {"/KEEP", "C:\\DATA\\"}, {{"KOLP_LIMIT", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, write_error);
  EXPECT_FALSE(lister_ran());
  EXPECT_EQ(work_files(), Files{});
}

TEST_F(ZarbelRun, ListLineLongerThanALineIsRefused) {
  // The 300 letters contain no blanks, so trimming cannot rescue the line; the valid path before
  // it must not reach LHA either.
  set_list("C:\\DATA\\A.TXT\n" + std::string(300, 'L') + "\n");
  auto r = zarbel({"C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(cp("ﾘｽﾄの行が長すぎます。")), std::string::npos) << r.err;
  EXPECT_FALSE(lha_ran());
  EXPECT_EQ(work_files(), Files{});
}

TEST_F(ZarbelRun, LhaCommandWithMoreThanThirtyWordsIsRefused) {
  std::string options = "n";
  // One over the limit: LHA, a, -xn, 26 times w, UPDATE and the response file make 31 words, so
  // the program name counts too. The value has only 53 characters, which keeps it clear of the
  // 128-character check.
  for (int i = 0; i < 26; ++i) options += " w";
  auto r = zarbel({"/LHA='" + options + "'", "C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(cp("ｺﾏﾝﾄﾞ行の語が多すぎます(30語まで)。")), std::string::npos) << r.err;
  EXPECT_FALSE(lha_ran());
  // The words are refused after the response file has been written, and it stays, as with other
  // LHA failures.
  EXPECT_EQ(work_files(), Files{"_LHA_.RES"});
}

TEST_F(ZarbelRun, LongWorkDirectoryPathsAreKeptWhole) {
  // 78 characters with the drive: the list's name passes 81.
  std::string rel = std::string(36, 'A') + "/" + std::string(36, 'B');
  tree_.mkdir(rel);
  std::string dos = "C:\\" + std::string(36, 'A') + "\\" + std::string(36, 'B') + "\\";
  // The 77 characters are within the 80 allowed for a work directory; with the 10 of _TEMP_.DAT
  // the full name has 87.
  ASSERT_EQ(dos.size(), 77u);
  auto r = zarbel({"C:\\DATA\\"}, {{"TMP", dos}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(kolp_args()[0], "@" + dos + "_KOLP_.RES");
  // The second line of the response file is /OUT; a name cut short there would send the list
  // somewhere else.
  EXPECT_EQ(kolp_response()[1], "/OUT=" + dos + "_TEMP_.DAT");
  EXPECT_EQ(lha_args().back(), "@" + dos + "_LHA_.RES");
  EXPECT_EQ(files_in(rel), Files{});
}

}  // namespace
}  // namespace zarbel_e2e
