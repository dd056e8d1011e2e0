// Trees as they are on a real disk: links that loop, lead outside or
// nowhere, a named pipe, a folder nobody may read.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

class TreeOdditiesTest : public E2E {};

// Every entry below root as it is: "-> target" for a link, "fifo" for a
// FIFO, "<dir>" for a folder, else the content. Links are never followed.
Files entries_as_they_are(const std::string& root) {
  Files out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(root).generic_string();
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) out[rel] = "-> " + fs::read_symlink(it->path(), ec).string();
    else if (S_ISFIFO(st.st_mode)) out[rel] = "fifo";
    else if (S_ISDIR(st.st_mode)) out[rel] = "<dir>";
    else out[rel] = testutil::read_file(it->path().string());
  }
  return out;
}

TEST_F(TreeOdditiesTest, LinksAndPipesNeitherHangNorLeakAndComeBackAsThemselves) {
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/sub/B.TXT", "beta\n");
  tree_.write("outside/SECRET.TXT", "not part of the tree\n");
  fs::create_symlink(at("tree/A.TXT"), at("tree/LINK.TXT"));
  fs::create_symlink("A.TXT", at("tree/REL.TXT"));
  fs::create_directory_symlink(at("outside"), at("tree/OUTDIR"));
  fs::create_directory_symlink("../../tree", at("tree/sub/LOOP"));
  fs::create_symlink(at("no/such/file"), at("tree/DANGLING"));
  ASSERT_EQ(0, ::mkfifo(at("tree/PIPE").c_str(), 0644));

  auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\ODD.LZH"});
  // Nothing is left out: a dangling link is an entry like any other.
  EXPECT_EQ(0, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8");
  EXPECT_EQ(0, r.signal);
  EXPECT_EQ(std::string::npos, testutil::read_file(at("out/ODD.LZH")).find("not part of the tree"));
  const Files live = entries_as_they_are(at("tree"));
  tree_.mkdir("back");
  auto x = run("LHA.EXE", {"x", "C:\\out\\ODD.LZH"}, {}, "back");
  EXPECT_EQ(0, x.exit_code) << x.err;
  EXPECT_EQ(describe(entries_as_they_are(at("back/tree"))), describe(live));
  struct stat st;
  ASSERT_EQ(0, ::lstat(at("back/tree/PIPE").c_str(), &st));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // Other readers: bsdtar makes every link; a FIFO member becomes an empty
  // file. lhasa makes every link whose target holds no '/' (it writes '_'
  // for each '/' of a target in an archive from a DOS writer).
  if (testutil::have_command("bsdtar")) {
    tree_.mkdir("bsd");
    testutil::ProgramOptions o;
    o.cwd = at("bsd");
    auto b = testutil::run_program({"bsdtar", "--options", "hdrcharset=CP932", "-xf", at("out/ODD.LZH")}, o);
    EXPECT_EQ(0, b.exit_code) << b.err;
    Files got = entries_as_they_are(at("bsd/tree")), want = live;
    want["PIPE"] = "";
    EXPECT_EQ(describe(lower_names(got)), describe(lower_names(want)));
  }
  if (testutil::have_command("lhasa")) {
    tree_.mkdir("lhasa");
    testutil::ProgramOptions o;
    o.cwd = at("lhasa");
    auto l = testutil::run_program({"lhasa", "x", at("out/ODD.LZH")}, o);
    EXPECT_EQ(0, l.exit_code) << l.err;
    Files got = lower_names(entries_as_they_are(at("lhasa/tree")));
    EXPECT_EQ(got["rel.txt"], "-> A.TXT");
    EXPECT_EQ(got["pipe"], "");
    EXPECT_EQ(got["a.txt"], "alpha\n");
  }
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
