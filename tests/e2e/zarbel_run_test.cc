// The run sequence through the real binary: work directory, help, parse
// errors, parameter errors and the /LHA value.
#include <string>

#include "tests/e2e/zarbel_fixture_test.h"

namespace zarbel_e2e {
namespace {

using Files = std::set<std::string>;

// Checks what happens around the pipeline: where the work directory comes from, when help or a
// fault ends the run early, and how option values and command files are read. The tests judge the
// early exits by stderr and by the lister never having started, and the successful runs by the
// arguments and response files the fakes recorded. Where one test runs the program repeatedly,
// reset() clears those records in between if an earlier run may have left some.
struct TmpCase {
  const char* name;
  std::optional<std::string> tmp;  // nullopt: unset
  const char* response_arg;        // the lister's first argument
  const char* folder;              // where the response file went, relative to the root
};

TEST_F(ZarbelRun, WorkDirectoryFromTmp) {
  tree_.mkdir("TEMP");
  // A missing backslash is added and a host path is turned back into its drive C form. Empty and
  // unset differ: empty gives the root directory, "\", while unset gives the current directory.
  const TmpCase cases[] = {
      {"TMP without backslash", "C:\\TEMP", "@C:\\TEMP\\_KOLP_.RES", "TEMP"},
      {"TMP with backslash", "C:\\TEMP\\", "@C:\\TEMP\\_KOLP_.RES", "TEMP"},
      {"TMP as a host path", tree_.at("TEMP"), "@C:\\TEMP\\_KOLP_.RES", "TEMP"},
      {"TMP empty", "", "@\\_KOLP_.RES", ""},
      {"TMP unset", std::nullopt, "@C:\\cwd\\_KOLP_.RES", "cwd"},
  };
  for (const TmpCase& c : cases) {
    reset();
    // /KEEP leaves the two files in place so that their folder can be checked, and /NOEXEC leaves
    // LHA out of it.
    auto r = zarbel({"/KEEP", "/NOEXEC", "C:\\DATA\\"}, {{"TMP", c.tmp}});
    EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_EQ(kolp_args()[0], c.response_arg) << c.name;
    // An empty folder means the root itself, where a leading slash must not be added.
    const std::string folder = std::string(c.folder) + (*c.folder ? "/" : "");
    for (const char* name : {"_KOLP_.RES", "_TEMP_.DAT"}) {
      EXPECT_TRUE(tree_.exists(folder + name)) << c.name << " " << name;
      // Removed by hand because reset() empties only work/, and the first three rows share one
      // folder.
      std::filesystem::remove(tree_.at(folder + name));
    }
  }
}

TEST_F(ZarbelRun, TooLongWorkDirectoryIsRefused) {
  std::string tmp = "C:\\" + std::string(77, 'T');  // 80, and the backslash makes 81
  auto r = zarbel({"C:\\DATA\\"}, {{"TMP", tmp}});
  EXPECT_EQ(r.exit_code, 1);
  // The name is shown with its added backslash, the form whose 81 characters were counted.
  EXPECT_EQ(r.err, "\n" + cp("作業ﾃﾞｨﾚｸﾄﾘｨ名が長すぎます(80文字まで)。") + "\n" +
                       tmp + "\\\n");
  EXPECT_FALSE(lister_ran());
}

TEST_F(ZarbelRun, HelpEndsTheRunWithNothingWritten) {
  std::string first_out;
  for (const char* help : {"/HELP", "/?", "/h"}) {
    auto r = zarbel({help, "/KEEP", "C:\\DATA\\"});
    EXPECT_EQ(r.exit_code, 1) << help;
    EXPECT_EQ(r.err, "") << help;
    EXPECT_NE(r.out, "") << help;
    // The first spelling sets the text that the other two must print; /h shows that help may be
    // abbreviated and in lower case.
    if (first_out.empty()) first_out = r.out;
    EXPECT_EQ(r.out, first_out) << help;
    EXPECT_EQ(work_files(), Files{}) << help;
    EXPECT_FALSE(lister_ran()) << help;
  }
}

// Since the whole of stderr is compared, a second message after the first fault would fail the
// row.
struct ErrorCase {
  const char* name;
  Lines args;
  Env env;
  std::string line;  // the whole of stderr, utf8
};

TEST_F(ZarbelRun, FaultsBeforeThePipelineAreReportedAndEndTheRun) {
  // Some rows fix which fault wins: a wrong option beats /HELP, and a wrong search option beats a
  // wrong drive. /EX is ambiguous because it begins both /EXEC and /EXCLUDE.
  const ErrorCase cases[] = {
      {"unknown option wins over help", {"/HELP", "/BOGUS"}, {},
       "%ZARBEL-E-INVOPT, オプションがありません。\n"},
      {"ambiguous option", {"/EX", "C:\\DATA\\"}, {},
       "%ZARBEL-E-AMBOPT, オプション（値）が一意ではありません。\n"},
      {"LHA is not negatable", {"/NOLHA", "C:\\DATA\\"}, {},
       "%ZARBEL-E-NONEGAOPT, ＮＯオプションは指定プションは指定できません。\n"},
      {"LHA without a value", {"/LHA", "C:\\DATA\\"}, {},
       "%ZARBEL-E-ABSENT, キーワード( %s ) の指定が正しくありません。\n"},
      {"four parameters", {"A", "B", "C", "D"}, {},
       "%ZARBEL-E-SYNTAX, 区切り記号の指定が正しくない。\n"},
      {"drive that does not exist", {"Q:\\X\\"}, {},
       "%ZARBEL-E-INVDRIVE, ドライブの指定が正しくありません。\n"},
      {"logical name without variable", {"NOSUCHV:\\X\\"}, {{"NOSUCHV", std::nullopt}},
       "%ZARBEL-E-NOTENV, 環境変数( NOSUCHV )がみつかりません。\n"},
      {"directory that does not exist", {"C:\\NOWHERE\\X\\"}, {},
       "%ZARBEL-E-INVDIRECTORY,  ディレクトリィの指定が正しくありません。\n"},
      {"combined marker", {"C:\\DATA\\...\\*\\"}, {},
       "%ZARBEL-E-INVDIRECTORY,  ディレクトリィの指定が正しくありません。\n"},
      {"archive name that is no 8.3 name", {"C:\\DATA\\", "C:\\DATA\\TOOLONGNAME.LZH"}, {},
       "%ZARBEL-E-INVFILE,  ファイル名の指定が正しくありません。\n"},
      {"search option error comes before parameters", {"/SINCE=99-99-99", "Q:\\X\\"}, {},
       "%ZARBEL-E-INVTIME, 時間指定が正しくありません。\n"},
  };
  for (const ErrorCase& c : cases) {
    reset();
    auto r = zarbel(c.args, c.env);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.err, cp(c.line.c_str())) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_FALSE(lister_ran()) << c.name;
    EXPECT_EQ(work_files(), Files{}) << c.name;
  }
}

TEST_F(ZarbelRun, NoParameterStillRunsThePipeline) {
  auto r = zarbel({});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Without a start directory none is made up: the lister gets just its response file.
  EXPECT_EQ(kolp_args(), Lines{"@C:\\work\\_KOLP_.RES"});
  EXPECT_EQ(lha_args(), (Lines{"a", "-x", "UPDATE", "@C:\\work\\_LHA_.RES"}));
}

TEST_F(ZarbelRun, LhaValueUpTo128Characters) {
  // The limit applies to the value alone; "-x" comes on top, so LHA's switch has 130 characters.
  std::string fits(128, 'n');
  auto r = zarbel({"/LHA=" + fits, "C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lha_args()[1], "-x" + fits);

  // The first run started the lister, and its record would make the lister_ran() check below fail.
  reset();
  r = zarbel({"/LHA=" + fits + "n", "C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "\n" + cp("/LHA の値が長すぎます(128文字まで)。") + "\n");
  EXPECT_FALSE(lister_ran());
}

TEST_F(ZarbelRun, WildcardsInTheArchiveOrResponseNameAreRefused) {
  struct Case {
    Lines args;
    const char* refused;
  };
  // The archive is the second parameter and the response file the third. Brackets count as
  // wildcards as well as * and ?, and a name without a path is checked too.
  const Case cases[] = {
      {{"C:\\DATA\\", "C:\\DATA\\*.LZH"}, "C:\\DATA\\*.LZH"},
      {{"C:\\DATA\\", "BACK?"}, "BACK?"},
      {{"C:\\DATA\\", "BACKUP", "R[12].RES"}, "R[12].RES"},
  };
  for (const Case& c : cases) {
    reset();
    auto r = zarbel(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.refused;
    EXPECT_NE(r.err.find(std::string("NOTWILD, ") + cp("ファイル名( ") + c.refused), std::string::npos) << r.err;
    EXPECT_FALSE(lister_ran()) << c.refused;
  }
}

TEST_F(ZarbelRun, OptionsFromACommandFile) {
  // Options stand on two lines to show that reading goes on past the first: /NORECURSE must take
  // the /RECURSE line out of the lister's response.
  tree_.write("cwd/OPTS.CMD", "/NOEXEC /KEEP\n/NORECURSE\n");
  auto r = zarbel({"@OPTS.CMD", "C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(lha_ran());
  EXPECT_EQ(kolp_response(), (Lines{"/BAT/NOHEAD/NOTRAIL", "/OUT=C:\\work\\_TEMP_.DAT",
                                    "/SORT=(NAME,DIR)", "/SINCE"}));
  EXPECT_EQ(work_files(), (Files{"_KOLP_.RES", "_TEMP_.DAT"}));
}

}  // namespace
}  // namespace zarbel_e2e
