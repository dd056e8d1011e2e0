// "a" takes everything it can: files that cannot be read, have vanished,
// are links it may not follow, or change while they are read are named,
// the rest is archived, and the exit code is 1. An old archive that cannot
// be read whole is not updated at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

using testutil::ProgramResult;

// An account no file here belongs to.
constexpr unsigned kStranger = 64123;

// Runs the real LHA.EXE, or zarbel on top of it, over files that are unreadable, gone, swapped or
// still growing, and over damaged old archives. A test builds its files below the temporary root,
// which the programs see as drive C, archives into out, and then checks the exit code, the
// messages and what the archive gives back. Link and FIFO entries are judged through a restore by
// LHA.EXE itself, plain contents mostly by other readers. Tests that depend on a denied read run
// the archiver under a second account and are skipped where that cannot be arranged.
class PartialBackupTest : public E2E {
 protected:
  static bool as_root() { return ::geteuid() == 0; }
  // What a restore with LHA x made of `rel` below a fresh folder: "-> target"
  // for a link, "fifo" for a FIFO, else the content.
  std::string restored_entry(const std::string& archive, const std::string& rel) {
    // Emptied on each call, since a test restores several times and an entry from an earlier call
    // could otherwise pass for this one's result.
    std::error_code ec;
    fs::remove_all(at("back"), ec);
    tree_.mkdir("back");
    ProgramResult r = run("LHA.EXE", {"x", archive}, {}, "back");
    // Failures come back as text too, so the caller's EXPECT_EQ shows the reason beside the entry
    // it wanted.
    if (r.exit_code != 0) return "LHA x failed: " + r.err;
    const std::string path = at("back/" + rel);
    // lstat looks at the link itself, where stat would report the type of its target. The FIFO
    // check has to come before read_file, because opening a FIFO to read normally blocks until a
    // writer appears.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "-> " + fs::read_symlink(path, ec).string();
    if (S_ISFIFO(st.st_mode)) return "fifo";
    return testutil::read_file(path);
  }
  // Mode bits do not stop root from reading, so a chmod to 0 has an effect only under another
  // account, and switching to one takes root.
  static bool can_be_stranger() { return as_root() && testutil::have_command("setpriv"); }

  // LHA.EXE as the unprivileged stranger.
  ProgramResult lha_as_stranger(const std::vector<std::string>& args) const {
    // User, group and supplementary groups are all replaced, so access to root's files is decided
    // by their "other" permission bits alone.
    std::vector<std::string> argv{"setpriv", "--reuid=" + std::to_string(kStranger),
                                  "--regid=" + std::to_string(kStranger), "--clear-groups",
                                  testutil::bin_path("LHA.EXE")};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::ProgramOptions o;
    o.env = env();
    o.cwd = at("");
    return testutil::run_program(argv, o);
  }
  // The stranger must be able to create the archive and its side files in out. chmod sets the
  // exact mode, whatever the umask was when the folder was made.
  void open_up(std::initializer_list<const char*> dirs) {
    for (const char* d : dirs) ::chmod(at(d).c_str(), 0777);
  }
  // A symbolic link at rel to target, owned by uid.
  void link_owned_by(const std::string& target, const std::string& rel, unsigned uid) {
    fs::create_symlink(target, at(rel));
    // lchown changes the owner of the link; chown would follow it and change the target. A failed
    // ASSERT here leaves this helper but not the calling test.
    ASSERT_EQ(0, ::lchown(at(rel).c_str(), uid, uid));
  }
  static std::string utf8(const std::string& cp932) { return iconv_text(cp932, "CP932", "UTF-8"); }
};

TEST_F(PartialBackupTest, UnreadableMissingAndPrivateAreNamedTheRestArchived) {
  if (!can_be_stranger()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/sub/B.TXT", "beta\n");
  tree_.write("tree/LOCKED.TXT", "nobody may read this\n");
  ::chmod(at("tree/LOCKED.TXT").c_str(), 0);
  tree_.write("tree/PRIVATE/SECRET.TXT", "private\n");
  ::chmod(at("tree/PRIVATE").c_str(), 0700);
  tree_.write("list.res",
              "C:\\tree\\A.TXT\nC:\\tree\\LOCKED.TXT\nC:\\tree\\GONE.TXT\nC:\\tree\\PRIVATE\nC:\\tree\\sub\\B.TXT\n");
  open_up({"out", "tree"});

  ProgramResult r = lha_as_stranger({"a", "-xr", "C:\\out\\P.LZH", "@C:\\list.res"});
  EXPECT_EQ(1, r.exit_code) << utf8(r.err);
  for (const char* name : {"LOCKED.TXT", "GONE.TXT", "PRIVATE"})
    EXPECT_NE(std::string::npos, r.err.find(name)) << name << ": " << utf8(r.err);
  // LOCKED.TXT (mode 0), GONE.TXT (never created) and the folder PRIVATE (0700, root's) make
  // three. The folder counts once, and the file inside it is not counted separately.
  EXPECT_NE(std::string::npos, r.err.find("3 file(s)")) << utf8(r.err);
  expect_peers_read(at("out/P.LZH"), {{"tree/A.TXT", "alpha\n"}, {"tree/sub/B.TXT", "beta\n"}}, "partial");
}

TEST_F(PartialBackupTest, UpdateKeepsTheOldMemberOfAFileThatBecameUnreadable) {
  if (!can_be_stranger()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/B.TXT", "beta, as first archived\n");
  open_up({"out", "tree"});
  ::chmod(at("tree/B.TXT").c_str(), 0644);
  // The stranger makes the first archive as well: a new archive gets mode 0600, so one made by
  // root could not be read by the stranger's update.
  ProgramResult first = lha_as_stranger({"a", "-x", "C:\\out\\U.LZH", "C:\\tree\\A.TXT", "C:\\tree\\B.TXT"});
  ASSERT_EQ(0, first.exit_code) << first.err;
  tree_.write("tree/A.TXT", "alpha, changed\n");
  // The content changes before the file is locked, so the stored text tells the outcomes apart:
  // the first version means the old member was kept, the second that the file was read after all.
  tree_.write("tree/B.TXT", "beta, now unreadable\n");
  ::chmod(at("tree/B.TXT").c_str(), 0);

  ProgramResult r = lha_as_stranger({"a", "-x", "C:\\out\\U.LZH", "C:\\tree\\A.TXT", "C:\\tree\\B.TXT"});
  EXPECT_EQ(1, r.exit_code) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("B.TXT")) << r.err;
  expect_peers_read(at("out/U.LZH"), {{"tree/A.TXT", "alpha, changed\n"}, {"tree/B.TXT", "beta, as first archived\n"}},
                    "kept member");
}

TEST_F(PartialBackupTest, AsRootALinkIsStoredAsTheLinkItIsWhoeverMadeIt) {
  if (!as_root()) GTEST_SKIP() << "a link another user owns needs root to make";
  tree_.write("tree/ROOTS.TXT", "root's own file\n");
  tree_.write("tree/A.TXT", "alpha\n");
  // Both links have the same target and differ only in owner, and root could read that target, so
  // neither permissions nor ownership can hide a link being followed.
  link_owned_by(at("tree/ROOTS.TXT"), "tree/THEIRS.TXT", kStranger);
  link_owned_by(at("tree/ROOTS.TXT"), "tree/MINE.TXT", 0);
  ProgramResult r = run("LHA.EXE", {"a", "-x", "C:\\out\\L.LZH", "C:\\tree\\A.TXT", "C:\\tree\\THEIRS.TXT",
                                    "C:\\tree\\MINE.TXT"});
  EXPECT_EQ(0, r.exit_code) << r.err;
  // Never followed: no link brings the file it points to into the archive.
  EXPECT_EQ(restored_entry("C:\\out\\L.LZH", "tree/THEIRS.TXT"), "-> " + at("tree/ROOTS.TXT"));
  EXPECT_EQ(restored_entry("C:\\out\\L.LZH", "tree/MINE.TXT"), "-> " + at("tree/ROOTS.TXT"));
  EXPECT_EQ(restored_entry("C:\\out\\L.LZH", "tree/A.TXT"), "alpha\n");
}

TEST_F(PartialBackupTest, AFileSwappedForALinkAfterListingIsStoredAsThatLink) {
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/SWAP.TXT", "a plain file when listed\n");
  // Lies outside the listed tree, so its text could reach the archive only by way of the link.
  tree_.write("secret/SHADOW", "root only\n");
  ::chmod(at("secret").c_str(), 0700);
  // A lister that lists the tree, and then the file is swapped for a link.
  tree_.mkdir("wrap");
  // The wrapper runs the real lister, keeps its exit status in rc, swaps the file and exits with
  // rc, so zarbel sees the lister's own result. It must come first in PATH to be found before the
  // real one.
  testutil::write_script(at("wrap/KOLP.EXE"),
                         "'" + testutil::bin_path("KOLP.EXE") + "' \"$@\"\nrc=$?\n" + "rm -f '" +
                             at("tree/SWAP.TXT") + "'\nln -s '" + at("secret/SHADOW") + "' '" + at("tree/SWAP.TXT") +
                             "'\nexit $rc\n");
  ProgramResult r = zarbel({"C:\\tree\\...\\", "C:\\out\\S.LZH"}, {{"PATH", at("wrap") + ":" + host_path_env()}});
  EXPECT_EQ(0, r.exit_code) << utf8(r.err);
  EXPECT_EQ(restored_entry("C:\\out\\S.LZH", "tree/SWAP.TXT"), "-> " + at("secret/SHADOW"));
  // A correct link entry does not show that the content was left out elsewhere, so the archive's
  // raw bytes are searched as well.
  EXPECT_EQ(std::string::npos, testutil::read_file(at("out/S.LZH")).find("root only"));
}

TEST_F(PartialBackupTest, AFileSwappedForAPipeAfterListingNeitherHangsNorIsRead) {
  tree_.write("tree/A.TXT", "alpha\n");
  tree_.write("tree/PIPE.TXT", "a plain file when listed\n");
  tree_.mkdir("wrap");
  // Same wrapper, but the file becomes a FIFO that nobody writes to; a plain blocking open for
  // reading would wait on it forever.
  testutil::write_script(at("wrap/KOLP.EXE"), "'" + testutil::bin_path("KOLP.EXE") + "' \"$@\"\nrc=$?\n" +
                                                  "rm -f '" + at("tree/PIPE.TXT") + "'\nmkfifo '" +
                                                  at("tree/PIPE.TXT") + "'\nexit $rc\n");
  ProgramResult r = zarbel({"C:\\tree\\...\\", "C:\\out\\P.LZH"}, {{"PATH", at("wrap") + ":" + host_path_env()}});
  EXPECT_EQ(0, r.signal) << "killed: it hung";
  EXPECT_EQ(0, r.exit_code) << utf8(r.err);
  EXPECT_EQ(restored_entry("C:\\out\\P.LZH", "tree/PIPE.TXT"), "fifo");
  EXPECT_EQ(restored_entry("C:\\out\\P.LZH", "tree/A.TXT"), "alpha\n");
}

TEST_F(PartialBackupTest, AFileGrowingWhileItIsReadIsStoredAsItWasWhenOpened) {
  const size_t initial = 10u << 20;
  std::string content = random_bytes(initial, 11);
  tree_.write("tree/GROWS.LOG", content);
  tree_.write("tree/A.TXT", "alpha\n");
  // A fast writer appends until the archiver is done (bounded, so that a
  // reader that never stops cannot fill the disk).
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // O_APPEND puts each write at the end, so bytes already in the file never change. The prefix
    // check below relies on that.
    int fd = ::open(at("tree/GROWS.LOG").c_str(), O_WRONLY | O_APPEND);
    std::string chunk(64 << 10, 'g');
    // At most 4096 chunks of 64 KiB, that is 256 MiB, and with 500 microseconds of sleep per chunk
    // the full run lasts at least about two seconds.
    for (int i = 0; i < 4096 && !stop; ++i) {
      if (::write(fd, chunk.data(), chunk.size()) < 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::close(fd);
  });
  ProgramResult r = run("LHA.EXE", {"a", "-x", "C:\\out\\G.LZH", "C:\\tree\\GROWS.LOG", "C:\\tree\\A.TXT"});
  stop = true;
  // Joined before the file is read back, so its content is final, and before any ASSERT: returning
  // while the thread is still joinable would end the whole test program.
  writer.join();
  const std::string final_content = tree_.read("tree/GROWS.LOG");
  EXPECT_EQ(1, r.exit_code) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("GROWS.LOG")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("changed while it was read")) << r.err;

  ASSERT_TRUE(testutil::have_command("lhasa"));
  tree_.mkdir("x");
  ProgramResult x = peer({"lhasa", "xf", at("out/G.LZH")}, "x");
  ASSERT_EQ(0, x.exit_code) << x.err;
  std::string stored = tree_.read("x/tree/GROWS.LOG");
  // What was there when the file was opened: at least the start, never
  // all that the writer went on to add.
  EXPECT_GE(stored.size(), initial);
  // The stored size may exceed the initial 10 MiB, as the writer can append before the archiver
  // opens the file, but it must fall short of the final size.
  EXPECT_LT(stored.size(), final_content.size());
  EXPECT_TRUE(final_content.compare(0, stored.size(), stored) == 0) << "not a prefix of the file";
  EXPECT_EQ("alpha\n", tree_.read("x/tree/A.TXT"));
}

// The old archive must be read whole before it is replaced.
TEST_F(PartialBackupTest, DamagedOldArchivesAreRefusedAndKept) {
  tree_.write("tree/A.TXT", std::string(20000, 'a'));
  tree_.write("tree/B.TXT", std::string(30000, 'b'));
  ASSERT_EQ(0, run("LHA.EXE", {"a", "C:\\out\\GOOD.LZH", "C:\\tree\\A.TXT", "C:\\tree\\B.TXT"}).exit_code);
  const std::string good = tree_.read("out/GOOD.LZH");
  // A flipped bit in the first header's method id.
  std::string bad_header = good;
  // Byte 5 is the digit of the id, which starts at byte 2: -lh5- would become -lh4-, which still
  // looks like a method id.
  bad_header[5] ^= 0x01;
  // The second case loses just the final zero byte, the end mark. Both members are still complete,
  // and the archive must be refused even so.
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"cut short in a member", good.substr(0, good.size() - 100)},
      {"no end mark", good.substr(0, good.size() - 1)},
      {"broken header", bad_header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testutil::write_file(at("out/OLD.LZH"), c.bytes);
    tree_.write("tree/NEW.TXT", "new\n");
    ProgramResult r = run("LHA.EXE", {"a", "C:\\out\\OLD.LZH", "C:\\tree\\NEW.TXT"});
    // 2 means nothing was updated, unlike the 1 of a run that archived the rest.
    EXPECT_EQ(2, r.exit_code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("OLD.LZH")) << r.err;
    EXPECT_TRUE(c.bytes == tree_.read("out/OLD.LZH")) << "archive changed";
  }
}

TEST_F(PartialBackupTest, JunkAfterTheEndMarkIsDroppedAndSaidSo) {
  tree_.write("tree/A.TXT", "alpha\n");
  // Without -x the members carry no folder, hence A.TXT below and not tree/A.TXT.
  ASSERT_EQ(0, run("LHA.EXE", {"a", "C:\\out\\J.LZH", "C:\\tree\\A.TXT"}).exit_code);
  const std::string clean = tree_.read("out/J.LZH");
  testutil::write_file(at("out/J.LZH"), clean + std::string(37, '\x1a'));
  tree_.write("tree/B.TXT", "beta\n");
  ProgramResult r = run("LHA.EXE", {"a", "C:\\out\\J.LZH", "C:\\tree\\B.TXT"});
  EXPECT_EQ(0, r.exit_code) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("37 byte(s) after the end mark")) << r.err;
  const std::string now = tree_.read("out/J.LZH");
  EXPECT_EQ('\0', now.back());
  // Without its end mark the old archive must be an exact prefix of the new one: the added member
  // starts where the old end mark stood, and the 37 junk bytes are gone.
  EXPECT_EQ(0u, now.find(clean.substr(0, clean.size() - 1))) << "the old member moved";
  expect_peers_read(at("out/J.LZH"), {{"A.TXT", "alpha\n"}, {"B.TXT", "beta\n"}}, "junk dropped");
}

}  // namespace
}  // namespace e2e
