// One backup with the real companion programs: KOLP.EXE lists, LHA.EXE packs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace {

// Runs the built backup program with the real lister and archiver over a small tree, then has the
// archiver itself list and test the result. All three programs share one set of options, so the
// same drive map and current directory hold for the later checks. Without both companions the test
// is skipped, not failed.
TEST(ZarbelWithCompanions, BacksUpATreeIntoAnArchive) {
  const std::string bin = ZARBEL_BIN_DIR;
  if (!std::filesystem::exists(testutil::bin_path("KOLP.EXE")) ||
      !std::filesystem::exists(testutil::bin_path("LHA.EXE"))) {
    GTEST_SKIP() << "companion programs not built";
  }
  testutil::TempTree tree;
  tree.write("DATA/A.TXT", "alpha\n");
  tree.write("DATA/SUB/B.TXT", "beta\n");
  tree.mkdir("WORK");
  tree.mkdir("CWD");

  testutil::ProgramOptions o;
  o.cwd = tree.at("CWD");
  // Drive D holds the programs, so that PATH reaches them in DOS form.
  o.env = {{"DOSDRIVES", "C=" + tree.path() + ";D=" + bin},
           {"TMP", tree.at("WORK")},
           {"PATH", bin + ":/usr/bin:/bin"},
           {"COMSPEC", std::nullopt}};
  auto r = testutil::run_program({testutil::bin_path("zarbel"), "C:\\DATA\\", "C:\\CWD\\BACK"}, o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The archive was named without an extension, so finding BACK.LZH shows that .LZH was added on
  // the way.
  EXPECT_TRUE(tree.exists("CWD/BACK.LZH"));
  EXPECT_TRUE(std::filesystem::is_empty(tree.at("WORK")));

  // The bare name is used again, leaving the extension to LHA.EXE.
  auto listing = testutil::run_program({testutil::bin_path("LHA.EXE"), "l", "C:\\CWD\\BACK"}, o);
  EXPECT_EQ(listing.exit_code, 0) << listing.err;
  EXPECT_NE(listing.out.find("A.TXT"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("B.TXT"), std::string::npos) << listing.out;
  auto check = testutil::run_program({testutil::bin_path("LHA.EXE"), "t", "C:\\CWD\\BACK"}, o);
  EXPECT_EQ(check.exit_code, 0) << check.err;
}

}  // namespace
