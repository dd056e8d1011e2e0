/*
 * Runs file writers, readers and folder helpers against real files in a temporary tree and then
 * reads the tree back. Most writer tests follow one path: create a writer for a target, write,
 * perhaps patch or shorten, then either commit or let the writer go out of scope, and check both
 * the target's bytes and the names left in the folder. The target must keep its old bytes until
 * commit. Where a host call has to fail or be watched, the writer gets a FaultHost while the
 * checks go through the plain host.
 */
#include "platform/files/binary_file.h"
#include "platform/host_fs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/host_posix.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

// Shared by the tests for set-up and checks. When a writer is given a FaultHost, listings still
// come through this one, so an armed fault cannot disturb the check itself.
PosixHost host;

// Five bytes "new!!" become "New!!" through the patch at offset 0, and rewinding to 3 leaves
// "New". The read in the middle shows that write() alone does not touch the target.
TEST(BinaryFileTest, WriterReplacesTheTargetOnlyOnCommit) {
  testutil::TempTree t;
  t.write("A.LZH", "old");
  {
    std::unique_ptr<BinaryWriter> w = BinaryWriter::create_beside(host, t.at("A.LZH"));
    ASSERT_TRUE(w);
    const uint8_t data[] = {'n', 'e', 'w', '!', '!'};
    ASSERT_TRUE(w->write(data, 5));
    EXPECT_EQ(t.read("A.LZH"), "old");
    const uint8_t patch[] = {'N'};
    ASSERT_TRUE(w->write_at(0, patch, 1));
    // Position 3 becomes the end of the file, so the two '!' bytes must not survive. A commit that
    // kept them would give size 5 instead of 3.
    ASSERT_TRUE(w->rewind_to(3));  // the tail is cut on commit
    ASSERT_TRUE(w->set_mtime(1500000000));
    ASSERT_TRUE(w->commit());
  }
  EXPECT_EQ(t.read("A.LZH"), "New");
  HostStat st;
  ASSERT_TRUE(host_stat(host, t.at("A.LZH"), &st));
  EXPECT_EQ(st.mtime, 1500000000);
  EXPECT_EQ(st.size, 3u);
  EXPECT_TRUE(st.is_regular);
}

// The inner block ends without a commit, so the writer's destructor has to clean up. Both kinds of
// file are tried because only the named one has a directory entry to remove.
TEST(BinaryFileTest, UncommittedFilesVanish) {
  testutil::TempTree t;
  t.write("A.LZH", "old");
  for (bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed);
    {
      std::unique_ptr<BinaryWriter> w = BinaryWriter::create_beside(host, t.at("A.LZH"), unnamed);
      ASSERT_TRUE(w);
      const uint8_t data[] = {'x'};
      ASSERT_TRUE(w->write(data, 1));
      std::vector<std::string> during;
      ASSERT_TRUE(host_list_dir(host, t.path(), &during));
      // The nameless file has no directory entry, so only A.LZH is counted; the named one adds a
      // second entry. This also proves that the flag really selects two different ways of writing.
      EXPECT_EQ(during.size(), unnamed ? 1u : 2u);  // a named one shows while it is written
    }
    EXPECT_EQ(t.read("A.LZH"), "old");
    std::vector<std::string> names;
    ASSERT_TRUE(host_list_dir(host, t.path(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"A.LZH"});
  }
}

// The target name is itself a symbolic link. Commit must put a new regular file in the link's
// place; writing through the link would change "victim" instead.
TEST(BinaryFileTest, CommitReplacesALinkNotItsTarget) {
  testutil::TempTree t;
  t.write("victim", "keep");
  ASSERT_EQ(symlink(t.at("victim").c_str(), t.at("link").c_str()), 0);
  std::unique_ptr<BinaryWriter> w = BinaryWriter::create_beside(host, t.at("link"), /*unnamed=*/true);
  ASSERT_TRUE(w);
  const uint8_t data[] = {'n'};
  ASSERT_TRUE(w->write(data, 1));
  ASSERT_TRUE(w->commit(false));
  EXPECT_EQ(t.read("victim"), "keep");
  HostStat st;
  // lstat looks at the name itself. A following stat would report a regular file even if the link
  // were still there, and the test would prove nothing.
  ASSERT_TRUE(host_lstat(host, t.at("link"), &st));
  EXPECT_FALSE(st.is_symlink);
  EXPECT_EQ(t.read("link"), "n");
}

// A scratch file is read back through the writer that made it and has no name in the folder while
// it is open. One MiB followed by four bytes covers a large write and a small one after it.
TEST(BinaryFileTest, ScratchReadsBackLargeWrites) {
  testutil::TempTree t;
  std::unique_ptr<BinaryWriter> s = BinaryWriter::create_scratch(host, t.path());
  ASSERT_TRUE(s);
  std::string big(1 << 20, 'q');
  big[12345] = 'Z';
  ASSERT_TRUE(s->write(reinterpret_cast<const uint8_t*>(big.data()), big.size()));
  ASSERT_TRUE(s->write(reinterpret_cast<const uint8_t*>("tail"), 4));
  EXPECT_EQ(s->position(), big.size() + 4);
  uint8_t buf[4];
  // The lone 'Z' sits at 12345, so three bytes from 12344 must read "qZq". An offset wrong by one
  // would give "Zqq" or "qqZ".
  ASSERT_EQ(s->read_at(12344, buf, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "qZq");
  // Offset 1048576 is the first byte of the second write. No flush is asked for, so read_at must
  // also find bytes that were written just before.
  ASSERT_EQ(s->read_at(big.size(), buf, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "tail");
  std::vector<std::string> names;
  ASSERT_TRUE(host_list_dir(host, t.path(), &names));
  EXPECT_TRUE(names.empty());
}

TEST(BinaryFileTest, ReaderAndMetadata) {
  testutil::TempTree t;
  t.write("d/f.bin", "0123456789");
  std::unique_ptr<BinaryReader> r = BinaryReader::open(host, t.at("d/f.bin"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 10u);
  uint8_t buf[16];
  ASSERT_TRUE(r->seek(4));
  // Ten bytes less the four skipped leave six, so a request for 16 returns a short count at the
  // end of the file, not an error.
  EXPECT_EQ(r->read_full(buf, 16), 6);
  EXPECT_EQ(r->position(), 10u);
  EXPECT_FALSE(BinaryReader::open(host, t.at("d")));
  EXPECT_FALSE(BinaryReader::open(host, t.at("none")));

  EXPECT_TRUE(host_make_dir(host, t.at("d/new")));
  EXPECT_TRUE(host_make_dir(host, t.at("d/new")));  // already there
  EXPECT_FALSE(host_make_dir(host, t.at("d/f.bin")));
  ASSERT_EQ(symlink(t.at("d/new").c_str(), t.at("d/ln").c_str()), 0);
  EXPECT_FALSE(host_make_dir(host, t.at("d/ln")));  // a link to a folder is no folder here
  // The time is set after the link was made. The link is an entry of "d", not of "d/new", so
  // making it does not disturb this folder's time.
  EXPECT_TRUE(host_set_mtime(host, t.at("d/new"), 1234567890));
  HostStat st;
  ASSERT_TRUE(host_stat(host, t.at("d/new"), &st));
  EXPECT_TRUE(st.is_dir);
  EXPECT_EQ(st.mtime, 1234567890);
  ASSERT_TRUE(host_lstat(host, t.at("d/ln"), &st));
  EXPECT_TRUE(st.is_symlink);
  EXPECT_TRUE(host_remove_file(posix_host(), t.at("d/f.bin")));
  EXPECT_TRUE(host_remove_file(posix_host(), t.at("d/f.bin")));  // gone already
  std::vector<std::string> names;
  ASSERT_TRUE(host_list_dir(host, t.at("d"), &names));
  // The vectors are compared element by element, so the names must also come back in this order.
  EXPECT_EQ(names, (std::vector<std::string>{"ln", "new"}));
}

// A replacement with a chosen scratch name: mode fixed whatever the umask,
// nothing named while it is written, a leftover under the scratch name
// replaced, and the scratch name gone once the target is replaced.
TEST(BinaryFileTest, ReplacingWithAChosenScratchName) {
  // The mask 0277 is the telling one: a plain creation with 0600 would end up as 0600 & ~0277 =
  // 0400. The other two masks leave 0600 as it is.
  for (mode_t mask : {022, 000, 0277}) {
    SCOPED_TRACE(mask);
    testutil::TempTree t;
    testutil::FaultHost faults;
    t.write("A.LZH", "old");
    t.write(".A.LZH.new", std::string(5000, 'k'));  // what a killed run left
    // The umask belongs to the whole process. It is put back right after the creation and before
    // the first ASSERT, so a failed creation cannot leave the odd mask to later tests.
    mode_t before = umask(mask);
    std::unique_ptr<BinaryWriter> w = BinaryWriter::create_replacing(faults, t.at("A.LZH"), t.at(".A.LZH.new"), 0600);
    umask(before);
    ASSERT_TRUE(w);
    const uint8_t data[] = {'n', 'e', 'w'};
    ASSERT_TRUE(w->write(data, 3));
    std::vector<std::string> names;
    ASSERT_TRUE(host_list_dir(host, t.path(), &names));
    // The two names are the old leftover and the target. A third would mean that the new file
    // already had a name of its own.
    EXPECT_EQ(names, (std::vector<std::string>{".A.LZH.new", "A.LZH"}));
    EXPECT_EQ(t.read("A.LZH"), "old");

    std::string seen;
    // The hook records the source of the rename, which proves that commit moves the file over the
    // target from the chosen scratch name.
    faults.before_rename([&seen](const std::string& from, const std::string&) { seen = from; });
    ASSERT_TRUE(w->commit(false));
    EXPECT_EQ(seen, t.at(".A.LZH.new"));
    EXPECT_EQ(t.read("A.LZH"), "new");
    struct stat st;
    ASSERT_EQ(stat(t.at("A.LZH").c_str(), &st), 0);
    // The mask 07777 drops the file type bits, so the comparison covers the permissions together
    // with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(host_list_dir(host, t.path(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"A.LZH"});
  }
}

// Setting the time and linking the name on commit go through the host: a
// refusal there fails the commit and leaves the target and nothing else.
TEST(BinaryFileTest, ACommitStepTheHostRefusesKeepsTheTarget) {
  // Two of the cases need a link call on commit, which a file that already has a name would not
  // make.
  if (access("/proc/self/fd", X_OK) != 0) GTEST_SKIP() << "no /proc: new files have names from the start";
  using Call = testutil::FaultHost::Call;
  struct Case {
    const char* name;
    Call call;
    bool replacing;  // else a nameless file beside the target
  } cases[] = {
      {"the time of a replacement", Call::kUtimens, true},
      {"the scratch name's link", Call::kLink, true},
      {"a nameless file's link", Call::kLink, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::TempTree t;
    testutil::FaultHost faults;
    t.write("A.LZH", "old");
    std::unique_ptr<BinaryWriter> w = c.replacing
                                          ? BinaryWriter::create_replacing(faults, t.at("A.LZH"), t.at(".s"), 0600)
                                          : BinaryWriter::create_beside(faults, t.at("A.LZH"), true);
    ASSERT_TRUE(w);
    const uint8_t data[] = {'n', 'e', 'w'};
    ASSERT_TRUE(w->write(data, 3));
    // The fault is armed only after this succeeds, so in the first case the refused time call has
    // to come from commit().
    ASSERT_TRUE(w->set_mtime(1234567890));
    faults.fail_nth(c.call, 1, EIO);
    EXPECT_FALSE(w->commit(false));
    EXPECT_EQ(w->error(), EIO);
    // A count of one shows that commit() reached the step and did not try it again after the
    // refusal.
    EXPECT_EQ(faults.calls(c.call), 1);
    EXPECT_EQ(t.read("A.LZH"), "old");
    std::vector<std::string> names;
    ASSERT_TRUE(host_list_dir(host, t.path(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"A.LZH"});
  }
}

// The same promise as for an uncommitted file beside the target, here with a chosen scratch name:
// dropping the writer must not leave ".s" behind.
TEST(BinaryFileTest, DiscardedReplacementLeavesTheTargetAlone) {
  testutil::TempTree t;
  t.write("A.LZH", "old");
  {
    std::unique_ptr<BinaryWriter> w = BinaryWriter::create_replacing(host, t.at("A.LZH"), t.at(".s"), 0600);
    ASSERT_TRUE(w);
    const uint8_t data[] = {'x'};
    ASSERT_TRUE(w->write(data, 1));
  }
  EXPECT_EQ(t.read("A.LZH"), "old");
  std::vector<std::string> names;
  ASSERT_TRUE(host_list_dir(host, t.path(), &names));
  EXPECT_EQ(names, std::vector<std::string>{"A.LZH"});
}

// An archive of many MiB is sent to the disk as it is written; headers
// rewritten behind that point, pieces small and large, and a cut at the end
// all land as written.
TEST(BinaryFileTest, ALargeReplacementWrittenBackEarlyHoldsItsBytes) {
  testutil::TempTree t;
  t.write("A.LZH", "old");
  std::unique_ptr<BinaryWriter> w = BinaryWriter::create_replacing(host, t.at("A.LZH"), t.at(".s"), 0600);
  ASSERT_TRUE(w);
  std::string want;
  uint32_t x = 7;
  // Pieces 0, 3, 6 and so on have 3 MiB + 11 bytes, the others 4099 to 28693, for example 8198 for
  // piece 1. The odd sizes keep piece ends off block boundaries. The loop passes 27 MiB with piece
  // 24.
  for (int piece = 0; want.size() < (size_t{27} << 20); ++piece) {
    size_t n = piece % 3 == 0 ? (size_t{3} << 20) + 11 : 4099 * (piece % 7 + 1);
    std::string p(n, '\0');
    // The start value is fixed, so each run writes the same bytes. The top byte is taken because
    // the low bits of such a generator repeat after a short period.
    for (char& c : p) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(w->write(reinterpret_cast<const uint8_t*>(p.data()), p.size()));
    want += p;
  }
  // Bytes 5 to 8 lie in the first piece, long since written. "want" gets the same patch and the
  // same cut, so it stays the model of the file.
  ASSERT_TRUE(w->write_at(5, reinterpret_cast<const uint8_t*>("HEAD"), 4));
  want.replace(5, 4, "HEAD");
  ASSERT_TRUE(w->rewind_to(want.size() - 1000));
  want.resize(want.size() - 1000);
  ASSERT_TRUE(w->commit());
  // A plain comparison keeps a failure from printing two strings of about 27 MiB.
  EXPECT_TRUE(t.read("A.LZH") == want);
}

TEST(BinaryFileTest, HeldFolderLooksUpNamesWithoutFollowingLinks) {
  testutil::TempTree t;
  t.write("d/file.txt", "12345");
  ASSERT_EQ(::mkdir(t.at("d/sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("file.txt", t.at("d/link").c_str()), 0);
  // The names below are looked up relative to this folder. The link holds "file.txt", so following
  // it would report a regular file of five bytes and fail the link check.
  HostFolder d(host, t.at("d"));
  HostStat st;
  ASSERT_TRUE(d.lstat("file.txt", &st));
  EXPECT_TRUE(st.is_regular);
  EXPECT_EQ(st.size, 5u);
  ASSERT_TRUE(d.lstat("sub", &st));
  EXPECT_TRUE(st.is_dir);
  ASSERT_TRUE(d.lstat("link", &st));
  EXPECT_TRUE(st.is_symlink);
  EXPECT_FALSE(d.lstat("missing", &st));
  // The same st was just filled for the link, so a failed lookup must not leave it claiming that
  // something exists.
  EXPECT_FALSE(st.exists);
  // A folder that is not there, or is a file, answers nothing.
  HostFolder none(host, t.at("nowhere"));
  EXPECT_FALSE(none.lstat("file.txt", &st));
  HostFolder file(host, t.at("d/file.txt"));
  EXPECT_FALSE(file.lstat("x", &st));
}

// A file size limit stands in for a full disk: each writer tells which
// file it could not write, and that it ran out of room.
TEST(BinaryFileTest, AWriterThatRanOutOfRoomNamesItsFile) {
  testutil::TempTree t;
  const std::string target = t.at("NEW.LZH");
  // The size limit and the ignored signal apply to a whole process, so they are set in a child. It
  // reports through _exit codes, each naming the step that failed, and _exit runs no destructors
  // on its copy of the tree.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that the writer can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(10);
    std::vector<uint8_t> big(1 << 17, 'x');
    auto w = BinaryWriter::create_beside(host, target, true);
    if (!w || w->error() != 0 || w->is_scratch()) _exit(11);
    bool wrote = w->write(big.data(), big.size());
    // The 131072 bytes exceed the 4096 allowed, but the failure may show in write() or only in
    // commit(). Either will do; success of both will not.
    if ((wrote && w->commit()) || !w->out_of_room() || w->target() != target) _exit(12);
    auto s = BinaryWriter::create_scratch(host, t.path());
    if (!s || !s->is_scratch() || s->scratch_folder() != t.path()) _exit(13);
    // The scratch file has no commit, so reading back stands in for it: write and read must not
    // both succeed.
    if (s->write(big.data(), big.size()) && s->read_at(0, big.data(), 1) == 1) _exit(14);
    if (!s->out_of_room()) _exit(15);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no exit code, so this comes before the code is looked at.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(t.exists("NEW.LZH"));
}

}  // namespace
