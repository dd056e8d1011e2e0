// A backup run ends with LHA's summary line, whose counts are those "LHA l"
// gives for the archive, and then the driver's own closing line, in the
// system's voice under C and ja_* locales and in English under others.
#include <string>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

class ClosingLinesTest : public E2E {};

// LHA's summary and the driver's line are the last few hundred bytes.
std::string tail_of(const std::string& err) { return err.substr(err.size() > 400 ? err.size() - 400 : 0); }

TEST_F(ClosingLinesTest, LhaSummaryThenTheDriversLineInTheUsersLanguage) {
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/sub/B.TXT", "beta beta beta beta\n");
  struct Case {
    const char* locale;
    std::string closing;
  } cases[] = {
      {"C.UTF-8", iconv_text("バックアップが終了しました(", "UTF-8", "CP932")},
      {"ja_JP.UTF-8", iconv_text("バックアップが終了しました(", "UTF-8", "CP932")},
      {"en_US.UTF-8", "Backup finished in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::remove(at("out/B.LZH").c_str());
    auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\B.LZH"}, {{"LC_ALL", c.locale}});
    ASSERT_EQ(0, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8");
    auto l = run("LHA.EXE", {"l", "C:\\out\\B.LZH"});
    ASSERT_EQ(0, l.exit_code) << l.err;
    // A.TXT, sub\B.TXT and the folders tree and sub on their paths.
    ASSERT_NE(l.out.find(" 4 member(s)"), std::string::npos) << l.out;
    std::string tail = tail_of(r.err);
    EXPECT_NE(tail.find("LHA: 2 files and 2 folders, 26 B read, "), std::string::npos) << tail;
    EXPECT_NE(tail.find("; 0 left out\n"), std::string::npos) << tail;
    size_t closing = r.err.rfind("\n\n");
    ASSERT_NE(closing, std::string::npos) << r.err;
    EXPECT_EQ(r.err.compare(closing + 2, c.closing.size(), c.closing), 0) << tail;
    EXPECT_NE(r.err.find("B.LZH\n", closing), std::string::npos) << tail;
  }
}

}  // namespace
}  // namespace e2e
