// Trees as they are on a real disk: links that loop, lead outside or
// nowhere, a named pipe, a folder nobody may read.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

class TreeOdditiesTest : public E2E {};

TEST_F(TreeOdditiesTest, LinksAndPipesNeitherHangNorLeak) {
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/sub/B.TXT", "beta\n");
  tree_.write("outside/SECRET.TXT", "not part of the tree\n");
  fs::create_symlink(at("tree/A.TXT"), at("tree/LINK.TXT"));
  fs::create_directory_symlink(at("outside"), at("tree/OUTDIR"));
  fs::create_directory_symlink("../../tree", at("tree/sub/LOOP"));
  fs::create_symlink(at("no/such/file"), at("tree/DANGLING"));
  ASSERT_EQ(0, ::mkfifo(at("tree/PIPE").c_str(), 0644));

  auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\ODD.LZH"});
  // The dangling link is the one entry left out: the rest is archived, and
  // the run says it is not whole.
  EXPECT_EQ(1, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8");
  EXPECT_EQ(0, r.signal);
  // A link to a file is that file; a linked folder is not entered (no loop,
  // nothing from outside); a dangling link is named and left out.
  expect_peers_read(at("out/ODD.LZH"),
                    {{"tree/A.TXT", "alpha\n"}, {"tree/LINK.TXT", "alpha\n"}, {"tree/sub/B.TXT", "beta\n"}}, "odd");
  EXPECT_NE(std::string::npos, r.err.find("DANGLING")) << r.err;
}

TEST_F(TreeOdditiesTest, UnreadableFolderIsNamedAndEverythingElseBackedUp) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root to run as nobody";
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/PRIVATE/SECRET.TXT", "private\n");
  ASSERT_EQ(0, zarbel({"C:\\tree\\...\\", "C:\\out\\FULL.LZH"}).exit_code);
  tree_.write("tree/A.TXT", "changed\n");
  ::chmod(at("tree/PRIVATE").c_str(), 0700);
  for (const char* dir : {"work", "out"}) ::chmod(at(dir).c_str(), 0777);
  // A new archive is its owner's alone: the daily run's user owns it.
  const struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(0, ::chown(at("out/FULL.LZH").c_str(), nobody->pw_uid, nobody->pw_gid));

  auto r = zarbel_as_nobody({"C:\\tree\\...\\", "C:\\out\\FULL.LZH"});
  if (r.exit_code == 127 || r.err.find("setpriv") != std::string::npos) GTEST_SKIP() << r.err;
  // A folder left out is named and the run fails, yet everything else is
  // backed up and the member already there stays as it was.
  EXPECT_NE(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.err.find("PRIVATE")) << iconv_text(r.err, "CP932", "UTF-8");
  ::chmod(at("tree/PRIVATE").c_str(), 0755);
  expect_peers_read(at("out/FULL.LZH"), {{"tree/A.TXT", "changed\n"}, {"tree/PRIVATE/SECRET.TXT", "private\n"}},
                    "partial");
}

}  // namespace
}  // namespace e2e
