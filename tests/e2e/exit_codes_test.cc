// The exit codes the README promises, for each of the three programs.
#include <regex>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

// Both tests start from the same small tree: two files, tree/A.TXT and tree/sub/B.TXT, and a
// folder with no files for the runs that should find nothing. GoogleTest builds a new fixture
// object for each test, so tree_ and the archives in it are not carried from one to the other.
class ExitCodeTest : public E2E {
 protected:
  void SetUp() override {
    // The base class must run first: it creates the out folder that the archives go to and the
    // work folder that TMP names.
    E2E::SetUp();
    tree_.write("tree/A.TXT", "alpha\n");
    tree_.write("tree/sub/B.TXT", "beta beta\n");
    tree_.mkdir("empty");
  }
};

TEST_F(ExitCodeTest, EachProgramAsDocumented) {
  // A good archive, and one whose member data was damaged afterwards.
  ASSERT_EQ(0, zarbel({"C:\\tree\\...\\", "C:\\out\\GOOD.LZH"}).exit_code);
  std::string bad = tree_.read("out/GOOD.LZH");
  // This works only while the member's text stands uncompressed in the archive; the assertion
  // below stops the test if it does not.
  size_t at_data = bad.find("beta beta");
  ASSERT_NE(std::string::npos, at_data);
  // One byte changes and the length stays the same, so "beta beta" becomes "Xeta beta" and only
  // the member's data is wrong.
  bad[at_data] = 'X';
  testutil::write_file(at("out/BAD.LZH"), bad);

  struct Case {
    const char* program;
    std::vector<std::string> args;
    int exit_code;
  };
  // The cases run in order on one shared out folder, and those that read GOOD.LZH or BAD.LZH rely
  // on the setup above.
  const std::vector<Case> cases{
      {"zarbel", {"C:\\tree\\...\\", "C:\\out\\NEW.LZH"}, 0},
      {"zarbel", {"/SINCE=YESTERDAY", "C:\\empty\\...\\", "C:\\out\\NONE.LZH"}, 0},  // nothing changed
      {"zarbel", {"/HELP"}, 1},
      {"zarbel", {"/?"}, 1},
      {"zarbel", {"/NOSUCH", "C:\\tree\\"}, 1},
      {"zarbel", {"/SINCE=99-13-01", "C:\\tree\\"}, 1},
      {"zarbel", {"C:\\no\\such\\...\\", "C:\\out\\X.LZH"}, 1},
      {"zarbel", {"@C:\\no\\such.cmd"}, 1},
      {"zarbel", {"/LHA=" + std::string(130, 'z'), "C:\\tree\\...\\", "C:\\out\\X.LZH"}, 1},  // too long
      {"zarbel", {"/EXCLUDE=(" + std::string(300, 'A') + ")", "C:\\tree\\...\\", "C:\\out\\X.LZH"}, 1},
      {"zarbel", std::vector<std::string>(60, "C:\\tree\\sub\\B.TXT"), 1},  // more than a command text holds
      {"KOLP.EXE", {"/BAT/NOHEAD/NOTRAIL", "C:\\tree\\...\\"}, 0},
      {"KOLP.EXE", {"/BAT/NOHEAD/NOTRAIL", "C:\\empty\\"}, 2},
      {"KOLP.EXE", {"/NOSUCH", "C:\\tree\\"}, 1},
      {"LHA.EXE", {"t", "C:\\out\\GOOD.LZH"}, 0},
      {"LHA.EXE", {"l", "C:\\out\\GOOD.LZH"}, 0},
      {"LHA.EXE", {"t", "C:\\out\\BAD.LZH"}, 1},
      {"LHA.EXE", {"l", "C:\\out\\MISSING.LZH"}, 2},
      {"LHA.EXE", {"q", "C:\\out\\GOOD.LZH"}, 2},
      {"LHA.EXE", {"a", "-q", "C:\\out\\GOOD.LZH", "C:\\tree\\A.TXT"}, 2},
  };
  for (const Case& c : cases) {
    std::string line = c.program;
    for (const auto& a : c.args) line += " " + a;
    SCOPED_TRACE(line);
    auto r = run(c.program, c.args);
    EXPECT_EQ(c.exit_code, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8");
    EXPECT_EQ(0, r.signal);
    // Every failure says something (the lister's 2, nothing matched, is none).
    bool nothing_matched = std::string(c.program) == "KOLP.EXE" && c.exit_code == 2;
    if (c.exit_code != 0 && !nothing_matched) {
      // Output on either stream will do.
      EXPECT_FALSE(r.err.empty() && r.out.empty());
    }
  }
  // Several failing cases name X.LZH as their archive, and none of them may leave it behind.
  EXPECT_FALSE(tree_.exists("out/X.LZH"));
  EXPECT_FALSE(tree_.exists("out/NONE.LZH"));
}

TEST_F(ExitCodeTest, ListerTrailerCountsWhatItListed) {
  // Whatever the format, a trailer that counts files and bytes counts them right.
  const std::regex trailer(R"((\d+) file\(s\), (\d+) bytes)");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/RECURSE", "C:\\tree\\"}, std::vector<std::string>{"/BAT", "/RECURSE", "C:\\tree\\"}}) {
    SCOPED_TRACE(args[0]);
    auto r = run("KOLP.EXE", args);
    EXPECT_EQ(0, r.exit_code) << r.err;
    std::smatch m;
    if (std::regex_search(r.out, m, trailer)) {
      EXPECT_EQ("2", m[1].str()) << r.out;
      // "alpha\n" is 6 bytes and "beta beta\n" is 10, which makes 16.
      EXPECT_EQ("16", m[2].str()) << r.out;
    }
  }
}

}  // namespace
}  // namespace e2e
