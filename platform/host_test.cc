/*
 * Checks the real host against the running system and the fault host against the faults it is told
 * to inject, then carries those faults through code that takes a Host: folder listing, snapshot
 * input, extraction and program starts. Several tests build a temporary tree, open its root and
 * make calls on names below it. A fault set by name stays in force until the same name is set
 * again with 0, while a counted one fires once. The last test checks an environment laid over
 * another host.
 */
#include "platform/host_posix.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/forwarding_host.h"
#include "platform/files/extract_dir.h"
#include "platform/files/snapshot_input.h"
#include "platform/host_fs.h"
#include "platform/process/cpus.h"
#include "platform/process/process.h"
#include "platform/process/spawn.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/fault_host.h"

namespace {

TEST(HostTest, ThePosixHostTellsTheSystemsValues) {
  PosixHost host;
  LocalDate d = host.today();
  EXPECT_GE(d.year, 2024);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  EXPECT_EQ(host.usable_cpus(), usable_cpus());
  EXPECT_EQ(host.env_get("ZARBEL_SURELY_UNSET_VARIABLE"), std::nullopt);
}

TEST(HostTest, TheFaultHostFixesWhatItIsTold) {
  testutil::FaultHost host;
  host.fix_date(LocalDate{2024, 2, 29});
  host.fix_cpus(3);
  host.fix_env("HOME", std::nullopt);
  host.fix_env("ZARBEL_FIXED", "yes");
  LocalDate d = host.today();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(host.usable_cpus(), 3);
  EXPECT_EQ(host.env_get("HOME"), std::nullopt);
  EXPECT_EQ(host.env_get("ZARBEL_FIXED"), std::optional<std::string>("yes"));
  host.fix_cwd("/nowhere/at/all");
  EXPECT_EQ(host.getcwd(), "/nowhere/at/all");
  host.fix_terminal(1, true);
  host.fix_terminal(2, false);
  EXPECT_TRUE(host.isatty(1));
  EXPECT_FALSE(host.isatty(2));
  // What the programs started get is what env_get reads.
  std::vector<std::string> env = host.environment();
  EXPECT_NE(std::find(env.begin(), env.end(), "ZARBEL_FIXED=yes"), env.end());
  EXPECT_EQ(std::count_if(env.begin(), env.end(), [](const std::string& e) { return e.rfind("HOME=", 0) == 0; }), 0);
}

TEST(HostTest, TheFaultHostFailsOpensLocksAndFolderReadsByName) {
  testutil::TempTree t;
  t.write("DIR/A", "a");
  t.write("DIR/B", "b");
  t.write("FILE", "x");
  testutil::FaultHost host;
  host.fail_open("FILE", EMFILE);
  errno = 0;
  EXPECT_EQ(host.open(t.at("FILE").c_str(), O_RDONLY, 0), -1);
  EXPECT_EQ(errno, EMFILE);
  int dir = host.open(t.path().c_str(), O_RDONLY | O_DIRECTORY, 0);
  ASSERT_GE(dir, 0);
  // The fault is still set and matches a bare name as well as the last part of a path, so opening
  // through the folder fails too.
  EXPECT_EQ(host.openat(dir, "FILE", O_RDONLY, 0), -1);
  host.fail_open("FILE", 0);
  int f = host.openat(dir, "FILE", O_RDONLY, 0);
  EXPECT_GE(f, 0);
  host.fail_lock(ENOLCK);
  // Operation 0 is no valid flock request and would itself give EINVAL, so the ENOLCK below can
  // only come from the fault.
  EXPECT_EQ(host.flock(f, 0), -1);
  EXPECT_EQ(errno, ENOLCK);
  close(f);
  close(dir);

  std::vector<std::string> names;
  const int reads = host.folder_reads();
  ASSERT_TRUE(host_list_dir(host, t.at("DIR"), &names));
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  EXPECT_GT(host.folder_reads(), reads);
  // The first read gives the names; the one that would say "the end" fails.
  host.fail_folder_read("DIR", EIO);
  int d = host.open(t.at("DIR").c_str(), O_RDONLY | O_DIRECTORY, 0);
  ASSERT_GE(d, 0);
  names.clear();
  // Called directly rather than through host_list_dir, which drops this result and would return
  // true; here both the false and the names read before the error are seen.
  EXPECT_FALSE(host_read_names(host, d, &names));
  EXPECT_EQ(errno, EIO);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  close(d);
}

TEST(HostTest, AFileOpenedBeneathItsFoldersFailsAsTheFaultHostSays) {
  testutil::TempTree t;
  t.write("IN/FILE", "x");
  testutil::FaultHost host;
  std::unique_ptr<SnapshotInput> in;
  ASSERT_EQ(SnapshotInput::open(host, t.at("IN/FILE"), &in), SnapshotOpen::kOk);
  in.reset();
  host.fail_open("FILE", EACCES);
  EXPECT_EQ(SnapshotInput::open(host, t.at("IN/FILE"), &in), SnapshotOpen::kDenied);
  host.fail_open("FILE", 0);
  // The fault now sits on the folder above the file: EMFILE on IN gives kError, whereas EACCES on
  // FILE gave kDenied, so the two causes stay apart in the result.
  host.fail_open("IN", EMFILE);
  EXPECT_EQ(SnapshotInput::open(host, t.at("IN/FILE"), &in), SnapshotOpen::kError);
  EXPECT_FALSE(in);
}

TEST(HostTest, AnExtractedFileWrittenOnAFullDiskIsNeverNamed) {
  testutil::TempTree t;
  t.mkdir("OUT");
  testutil::FaultHost host;
  std::unique_ptr<ExtractRoot> root = ExtractRoot::open(host, t.at("OUT"));
  ASSERT_TRUE(root);
  host.fill_disk_after(3);
  ExtractStatus st;
  std::unique_ptr<ExtractFile> f = root->create("F.TXT", &st);
  ASSERT_TRUE(f);
  const uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e'};
  // Nothing is checked here: the failure must come out at commit, whether the bytes go out now or
  // are held until then.
  f->write(bytes, sizeof bytes);
  EXPECT_EQ(f->commit(0, false, 0), ExtractStatus::kCannotWrite);
  f.reset();
  EXPECT_FALSE(t.exists("OUT/F.TXT"));
  EXPECT_GE(host.writes(), 1);
}

// The calls on names below an open folder are the system's own on the
// POSIX host.
TEST(HostTest, ThePosixHostMakesLinksRenamesAndTimesBelowAFolder) {
  testutil::TempTree t;
  t.write("F", "f");
  PosixHost host;
  int dir = host.open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  ASSERT_GE(dir, 0);
  EXPECT_EQ(host.mkdirat(dir, "D", 0755), 0);
  EXPECT_EQ(host.mkdirat(dir, "D", 0755), -1);
  EXPECT_EQ(errno, EEXIST);
  // A hard link: D/G shares the inode of F. The rename to H then moves that name out of D, which
  // leaves D empty for the AT_REMOVEDIR at the end.
  EXPECT_EQ(host.linkat(dir, "F", dir, "D/G", 0), 0);
  EXPECT_EQ(host.renameat(dir, "D/G", dir, "H"), 0);
  EXPECT_EQ(host.symlinkat("H", dir, "L"), 0);
  EXPECT_EQ(host.mkfifoat(dir, "P", 0600), 0);
  // The mode given to mkfifoat is cut by the umask, while fchmodat's is not, so exactly 0640 can
  // be expected below.
  EXPECT_EQ(host.fchmodat(dir, "P", 0640, 0), 0);
  struct timespec times[2] = {{1000, 0}, {2000, 0}};
  // Element 0 is the access time and element 1 the modification time. AT_SYMLINK_NOFOLLOW puts
  // 2000 on the link L itself; without it the time would land on H, its target.
  EXPECT_EQ(host.utimensat(dir, "L", times, AT_SYMLINK_NOFOLLOW), 0);
  int f = host.openat(dir, "H", O_RDONLY | O_CLOEXEC, 0);
  ASSERT_GE(f, 0);
  times[1].tv_sec = 3000;
  // Changes the inode through H, so F shows 3000 while the link L keeps 2000.
  EXPECT_EQ(host.futimens(f, times), 0);
  close(f);
  struct stat st;
  ASSERT_EQ(lstat(t.at("L").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 2000);
  ASSERT_EQ(stat(t.at("F").c_str(), &st), 0);  // H is F under a second name
  EXPECT_EQ(st.st_mtime, 3000);
  EXPECT_EQ(st.st_nlink, 2u);
  ASSERT_EQ(stat(t.at("P").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(host.unlinkat(dir, "D", AT_REMOVEDIR), 0);
  EXPECT_EQ(host.unlinkat(dir, "H", 0), 0);
  EXPECT_FALSE(t.exists("D"));
  EXPECT_FALSE(t.exists("H"));
  close(dir);
}

TEST(HostTest, TheFaultHostFailsCallsOnNamesByCountOrByName) {
  using Call = testutil::FaultHost::Call;
  testutil::TempTree t;
  t.write("F", "f");
  testutil::FaultHost host;
  int dir = host.open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  ASSERT_GE(dir, 0);

  // By count: the second call of its kind from now, once.
  host.fail_nth(Call::kMkdir, 2, ENOSPC);
  EXPECT_EQ(host.mkdirat(dir, "A", 0755), 0);
  // mkdir and mkdirat share one count, so the fault armed for the second call strikes here
  // although the first was an mkdirat.
  EXPECT_EQ(host.mkdir(t.at("B").c_str(), 0755), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(host.mkdirat(dir, "B", 0755), 0);
  // Refused calls count too: A, the refused B, then B again.
  EXPECT_EQ(host.calls(Call::kMkdir), 3);

  // By name: either name of a rename or a link, the last part of a path.
  host.fail_named(Call::kRename, "X", EIO);
  // X is matched as the last part of "A/X", although the folder A exists; F stays where it is for
  // the calls that follow.
  EXPECT_EQ(host.renameat(dir, "F", dir, "A/X"), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_FALSE(host.rename(t.at("F"), t.at("X")));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(host.renameat(dir, "F", dir, "Y"), 0);
  host.fail_named(Call::kRename, "X", 0);
  EXPECT_TRUE(host.rename(t.at("Y"), t.at("X")));
  host.fail_named(Call::kLink, "X", EMLINK);
  EXPECT_EQ(host.linkat(dir, "X", dir, "Z", 0), -1);
  EXPECT_EQ(errno, EMLINK);
  EXPECT_FALSE(t.exists("Z"));

  // futimens has no name: only the count reaches it.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
  host.fail_named(Call::kUtimens, "X", EPERM);
  EXPECT_EQ(host.utimensat(dir, "X", times, 0), -1);
  EXPECT_EQ(errno, EPERM);
  int f = host.openat(dir, "X", O_RDONLY | O_CLOEXEC, 0);
  ASSERT_GE(f, 0);
  // The fault on the name X is still set, yet this passes although f was opened from X.
  EXPECT_EQ(host.futimens(f, times), 0);
  host.fail_nth(Call::kUtimens, 1, EROFS);
  EXPECT_EQ(host.futimens(f, times), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(host.futimens(f, times), 0);
  close(f);

  host.fail_named(Call::kUnlink, "X", EBUSY);
  host.fail_named(Call::kSymlink, "S", EDQUOT);
  host.fail_named(Call::kMkfifo, "P", EACCES);
  host.fail_named(Call::kChmod, "X", EPERM);
  EXPECT_EQ(host.unlinkat(dir, "X", 0), -1);
  EXPECT_EQ(host.unlink(t.at("X").c_str()), -1);
  EXPECT_EQ(host.symlinkat("X", dir, "S"), -1);
  EXPECT_EQ(host.mkfifoat(dir, "P", 0600), -1);
  EXPECT_EQ(host.fchmodat(dir, "X", 0600, 0), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_TRUE(t.exists("X"));
  EXPECT_FALSE(t.exists("S"));
  EXPECT_FALSE(t.exists("P"));
  close(dir);
}

TEST(HostTest, AProgramStartFailsAsTheFaultHostSays) {
  testutil::FaultHost host;
  EXPECT_EQ(spawn_and_wait(host, "/bin/true", {"true"}), 0);
  host.fail_start(EAGAIN, 0);
  EXPECT_EQ(spawn_and_wait(host, "/bin/true", {"true"}), kStartFailed);
  // The errno moves from the first place to the second, and the caller sees the same kStartFailed
  // for either.
  host.fail_start(0, ENOENT);
  EXPECT_EQ(spawn_and_wait(host, "/bin/true", {"true"}), kStartFailed);
}

TEST(HostTest, AnOverlaySetsAndRemovesVariablesForWhatItStarts) {
  testutil::FaultHost base;
  base.fix_env("ZB_KEPT", "k");
  base.fix_env("ZB_GONE", "g");
  // A value sets a variable and nullopt hides one of the base's; ZB_KEPT is not listed and passes
  // through.
  EnvOverlayHost host(base, {{"ZB_NEW", "n"}, {"ZB_GONE", std::nullopt}});
  EXPECT_EQ(host.env_get("ZB_NEW"), std::optional<std::string>("n"));
  EXPECT_EQ(host.env_get("ZB_GONE"), std::nullopt);
  EXPECT_EQ(host.env_get("ZB_KEPT"), std::optional<std::string>("k"));
  std::vector<std::string> env = host.environment();
  EXPECT_NE(std::find(env.begin(), env.end(), "ZB_NEW=n"), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "ZB_KEPT=k"), env.end());
  EXPECT_EQ(std::find(env.begin(), env.end(), "ZB_GONE=g"), env.end());
}

}  // namespace
