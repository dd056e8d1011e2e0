// A backup that cannot take some entries takes all the others: each entry
// left out is named, the archive holds everything else, an old member of a
// file that cannot be read now stays, and no program exits 0.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/e2e_fixture_test.h"
#include "tests/testutil/reachable_bin.h"

namespace e2e {
namespace {

class LeftOutTest : public E2E {
 protected:
  // A stand-in LHA.EXE, first on PATH, that removes `vanish` (a file the
  // lister has just listed) and then runs the real archiver, keeping its
  // exit code in wrap/LHA.RC.
  void wrap_lha(const std::string& vanish) {
    tree_.mkdir("wrap");
    testutil::write_script(at("wrap/LHA.EXE"), "rm -f '" + at(vanish) + "'\n'" + testutil::reachable_bin_path("LHA.EXE") +
                                                    "' \"$@\"\nrc=$?\necho $rc > '" + at("wrap/LHA.RC") +
                                                    "'\nexit $rc\n");
    ::chmod(at("wrap").c_str(), 0777);
  }
  // The unprivileged run reaches copies of the programs, wherever the checkout is.
  static std::string reachable_path() {
    const char* p = std::getenv("PATH");
    return testutil::reachable_bin_dir() + ":" + (p ? p : "/usr/bin:/bin");
  }
  Env wrapped() const { return {{"PATH", at("wrap") + ":" + reachable_path()}}; }
  int lha_exit() const { return tree_.exists("wrap/LHA.RC") ? std::atoi(tree_.read("wrap/LHA.RC").c_str()) : -1; }

  testutil::ProgramResult zarbel_as_nobody_env(const std::vector<std::string>& args, const Env& extra) const {
    std::vector<std::string> argv{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  testutil::reachable_bin_path("zarbel")};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::ProgramOptions o;
    o.env = env();
    o.env["PATH"] = reachable_path();
    for (const auto& [k, v] : extra) o.env[k] = v;
    o.cwd = at("");
    return testutil::run_program(argv, o);
  }

  Files lhasa_extract(const std::string& archive, const std::string& dir) {
    tree_.mkdir(dir);
    auto r = peer({"lhasa", "xq", at(archive)}, dir);
    EXPECT_EQ(0, r.exit_code) << r.err;
    return lower_names(snapshot(at(dir)));
  }
};

TEST_F(LeftOutTest, EverythingElseIsArchivedAndEachEntryLeftOutIsNamed) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root to run as nobody";
  if (!testutil::have_command("lhasa")) GTEST_SKIP() << "lhasa is not installed (scripts/test.sh installs it)";
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/sub/B.TXT", "beta\n");
  tree_.write("tree/SECRET.TXT", "root only\n");
  ::chmod(at("tree/SECRET.TXT").c_str(), 0600);
  tree_.write("tree/PRIVATE/X.TXT", "in a closed folder\n");
  ::chmod(at("tree/PRIVATE").c_str(), 0700);
  tree_.write("tree/VANISH.TXT", "gone before it is read\n");
  std::string deep = "tree";
  while (deep.size() < 250) deep += "/DEEPFOLDER";
  tree_.write(deep + "/LONGPATH.TXT", "too deep for a list line\n");
  wrap_lha("tree/VANISH.TXT");
  for (const char* d : {"work", "out", "tree"}) ::chmod(at(d).c_str(), 0777);

  auto r = zarbel_as_nobody_env({"/SINCE=80-01-01", "C:\\tree\\...\\", "C:\\out\\PART.LZH"}, wrapped());
  const std::string err = iconv_text(r.err, "CP932", "UTF-8");
  if (r.err.find("setpriv") != std::string::npos) GTEST_SKIP() << r.err;
  EXPECT_EQ(1, r.exit_code) << err << r.out;
  EXPECT_NE(0, lha_exit()) << err;
  // The folder whose path grows past 255 characters is named for all in it.
  for (const char* named : {"SECRET.TXT", "PRIVATE", "DEEPFOLDER\\DEEPFOLDER", "VANISH.TXT"})
    EXPECT_NE(std::string::npos, err.find(named)) << named << " not named:\n" << err;
  Files got = lhasa_extract("out/PART.LZH", "back");
  EXPECT_EQ(describe(lower_names({{"tree/A.TXT", "alpha\n"}, {"tree/sub/B.TXT", "beta\n"}})), describe(got));
}

TEST_F(LeftOutTest, AnUpdateKeepsTheOldMemberOfAFileThatCannotBeReadNow) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root to run as nobody";
  if (!testutil::have_command("lhasa")) GTEST_SKIP() << "lhasa is not installed (scripts/test.sh installs it)";
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/SECRET.TXT", "yesterday's secret\n");
  for (const char* d : {"work", "out", "tree"}) ::chmod(at(d).c_str(), 0777);
  ::chmod(at("tree/A.TXT").c_str(), 0666);
  auto first = zarbel_as_nobody_env({"/SINCE=80-01-01", "C:\\tree\\...\\", "C:\\out\\DAILY.LZH"}, {});
  if (first.err.find("setpriv") != std::string::npos) GTEST_SKIP() << first.err;
  ASSERT_EQ(0, first.exit_code) << iconv_text(first.err, "CP932", "UTF-8");

  tree_.write("tree/A.TXT", "alpha, changed\n");
  tree_.write("tree/SECRET.TXT", "today's secret\n");
  ::chmod(at("tree/SECRET.TXT").c_str(), 0600);  // root's now; nobody may not read it
  EXPECT_EQ(0, ::chown(at("tree/SECRET.TXT").c_str(), 0, 0));
  auto r = zarbel_as_nobody_env({"/SINCE=80-01-01", "C:\\tree\\...\\", "C:\\out\\DAILY.LZH"}, {});
  const std::string err = iconv_text(r.err, "CP932", "UTF-8");
  EXPECT_EQ(1, r.exit_code) << err;
  EXPECT_NE(std::string::npos, err.find("SECRET.TXT")) << err;
  Files got = lhasa_extract("out/DAILY.LZH", "back");
  EXPECT_EQ(describe(lower_names({{"tree/A.TXT", "alpha, changed\n"}, {"tree/SECRET.TXT", "yesterday's secret\n"}})),
            describe(got));
}

}  // namespace
}  // namespace e2e
