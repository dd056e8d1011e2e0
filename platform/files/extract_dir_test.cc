/*
 * Runs the extraction classes on real temporary folders through a FaultHost, which makes chosen
 * calls fail with a chosen errno. The usual path is to open a root, arm a fault, write and commit
 * a member or make a special one, then compare the status, errno and names left on disk. Listings
 * include hidden names, so a leftover temporary one shows up. An ExtractFile has to be destroyed
 * before such a listing, because its destructor does the clean-up.
 */
#include "platform/files/extract_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

using testutil::FaultHost;
using Call = FaultHost::Call;

constexpr int64_t kTime = 1000000000;  // 2001-09-09, a whole second

// Every name in a folder, hidden ones too, sorted.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened gives an empty list, the same as an empty folder.
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<ExtractFile> written(ExtractRoot& root, const std::string& name, const std::string& content) {
  // Starts as a failure, so the check below holds only if create() itself sets kOk.
  ExtractStatus st = ExtractStatus::kCannotCreate;
  std::unique_ptr<ExtractFile> f = root.create(name, &st);
  EXPECT_EQ(st, ExtractStatus::kOk);
  if (f) {
    EXPECT_TRUE(f->write(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
  }
  // Still uncommitted, and null when create() failed, so callers check it before use.
  return f;
}

int64_t mtime_of(const std::string& path) {
  struct stat st;
  // lstat reads the time of a link itself, not of its target; -1 stands for a missing path.
  return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

TEST(ExtractDirTest, FilesFoldersLinksAndFifosArePutInPlaceWithTheirTimes) {
  testutil::TempTree t;
  // The name is taken beforehand, so commit() has to replace a file, not just link a new one.
  t.write("OUT/OLD.TXT", "old");
  FaultHost host;
  std::unique_ptr<ExtractRoot> root = ExtractRoot::open(host, t.at("OUT"));
  ASSERT_TRUE(root);
  std::unique_ptr<ExtractFile> f = written(*root, "OLD.TXT", "new");
  ASSERT_TRUE(f);
  EXPECT_EQ(t.read("OUT/OLD.TXT"), "old");  // nothing shows before commit
  ASSERT_EQ(f->commit(kTime, true, 0640), ExtractStatus::kOk);
  f.reset();
  EXPECT_EQ(t.read("OUT/OLD.TXT"), "new");
  EXPECT_EQ(mtime_of(t.at("OUT/OLD.TXT")), kTime);
  struct stat st;
  ASSERT_EQ(stat(t.at("OUT/OLD.TXT").c_str(), &st), 0);
  // The mode is exact whatever the umask, since commit() sets it with fchmod.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  const std::vector<std::string> parts = {"SUB", "DEEP"};
  // Neither folder exists yet; enter() makes both, and the members that follow land in DEEP.
  ASSERT_EQ(root->enter(parts, 2), ExtractStatus::kOk);
  EXPECT_TRUE(root->is_current(parts, 2));
  f = written(*root, "IN.TXT", "in");
  // With has_mode false the 0 is not applied, and the file keeps the mode it was created with.
  ASSERT_EQ(f->commit(kTime, false, 0), ExtractStatus::kOk);
  f.reset();
  EXPECT_EQ(root->make_special("LINK", "IN.TXT", kTime, 0777), ExtractStatus::kOk);
  EXPECT_EQ(root->make_special("PIPE", "", kTime, 0600), ExtractStatus::kOk);
  // Two seconds off the members' time, so the folder's own time cannot be mistaken for theirs. It
  // is set in finish(), after the last entry has been added.
  root->folder_meta(parts, kTime + 2, false, 0);
  root->finish();

  EXPECT_EQ(t.read("OUT/SUB/DEEP/IN.TXT"), "in");
  char target[16] = {};
  // IN.TXT is 6 bytes. readlink adds no end mark, so the zeroed array with one byte held back
  // supplies it.
  ASSERT_EQ(readlink(t.at("OUT/SUB/DEEP/LINK").c_str(), target, sizeof target - 1), 6);
  EXPECT_STREQ(target, "IN.TXT");
  EXPECT_EQ(mtime_of(t.at("OUT/SUB/DEEP/LINK")), kTime);
  ASSERT_EQ(lstat(t.at("OUT/SUB/DEEP/PIPE").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(mtime_of(t.at("OUT/SUB/DEEP/PIPE")), kTime);
  EXPECT_EQ(mtime_of(t.at("OUT/SUB/DEEP")), kTime + 2);
  // An exact list: a hidden name left by any of the three members would break it.
  EXPECT_EQ(names_in(t.at("OUT/SUB/DEEP")), (std::vector<std::string>{"IN.TXT", "LINK", "PIPE"}));
  EXPECT_GT(host.calls(Call::kMkdir), 0);
  EXPECT_GT(host.calls(Call::kUtimens), 0);
}

// The new file replaces one already there in one rename. When that rename
// fails, the old file stays as it was, the hidden name goes, and errno
// tells why; a folder in the way is told apart from other failures.
TEST(ExtractDirTest, AFailedRenameIntoPlaceLeavesNoHiddenFile) {
  struct Row {
    bool nameless;  // made without a name (else under a hidden one from the start)
    int err;
    ExtractStatus want;
  };
  // No folder is really in the way in any row; the injected errno alone decides between kDirInWay
  // and kCannotWrite.
  const Row rows[] = {
      {true, EIO, ExtractStatus::kCannotWrite},      {true, ENOSPC, ExtractStatus::kCannotWrite},
      {true, EISDIR, ExtractStatus::kDirInWay},      {false, EIO, ExtractStatus::kCannotWrite},
      {false, ENOTEMPTY, ExtractStatus::kDirInWay},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.nameless ? "nameless " : "hidden ") + std::to_string(r.err));
    testutil::TempTree t;
    t.write("OUT/A.TXT", "old");
    FaultHost host;
    // create() opens "." to make a nameless file, so failing that name sends it to a hidden one.
    if (!r.nameless) host.fail_open(".", EOPNOTSUPP);  // as where the host makes no nameless files
    std::unique_ptr<ExtractRoot> root = ExtractRoot::open(host, t.at("OUT"));
    ASSERT_TRUE(root);
    std::unique_ptr<ExtractFile> f = written(*root, "A.TXT", "new");
    ASSERT_TRUE(f);
    if (!r.nameless) {
      EXPECT_EQ(names_in(t.at("OUT")).size(), 2u);  // the hidden name is there already
    }
    // Both kinds end in this rename: a nameless file first meets EEXIST on A.TXT, is linked under
    // a hidden name, and is then renamed like the other.
    host.fail_named(Call::kRename, "A.TXT", r.err);
    // Cleared so that the value checked below must come from commit().
    errno = 0;
    EXPECT_EQ(f->commit(kTime, false, 0), r.want);
    EXPECT_EQ(errno, r.err);
    // Runs the destructor, which unlinks the hidden name that the failed rename left.
    f.reset();
    EXPECT_EQ(errno, r.err);  // the clean-up keeps the reason
    EXPECT_EQ(names_in(t.at("OUT")), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(t.read("OUT/A.TXT"), "old");
    EXPECT_GE(host.calls(Call::kRename), 1);
  }
}

TEST(ExtractDirTest, AFileThatCannotBeLinkedIsNotNamed) {
  testutil::TempTree t;
  t.mkdir("OUT");
  FaultHost host;
  std::unique_ptr<ExtractRoot> root = ExtractRoot::open(host, t.at("OUT"));
  ASSERT_TRUE(root);
  // Whichever way the host names a new file, that step fails.
  host.fail_named(Call::kLink, "F.TXT", EIO);
  // A nameless file fails at the link: EIO is not EEXIST, so commit() stops there and tries no
  // hidden name. A file with a hidden name fails at this rename.
  host.fail_named(Call::kRename, "F.TXT", EIO);
  std::unique_ptr<ExtractFile> f = written(*root, "F.TXT", "data");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->commit(kTime, false, 0), ExtractStatus::kCannotWrite);
  EXPECT_EQ(errno, EIO);
  f.reset();
  EXPECT_EQ(names_in(t.at("OUT")), std::vector<std::string>{});
}

TEST(ExtractDirTest, AFolderThatCannotBeMadeIsReported) {
  testutil::TempTree t;
  t.mkdir("OUT");
  FaultHost host;
  std::unique_ptr<ExtractRoot> root = ExtractRoot::open(host, t.at("OUT"));
  ASSERT_TRUE(root);
  const std::vector<std::string> parts = {"A", "B", "C"};
  host.fail_named(Call::kMkdir, "B", EACCES);
  errno = 0;
  // A is made and entered, B fails, and C is never tried. errno is still the one from mkdirat,
  // because open_folder() returns without another host call.
  EXPECT_EQ(root->enter(parts, 3), ExtractStatus::kCannotMakeDir);
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(t.exists("OUT/A"));
  EXPECT_FALSE(t.exists("OUT/A/B"));
  // The chain holds A alone, so its depth of 1 does not match 3.
  EXPECT_FALSE(root->is_current(parts, 3));

  host.fail_named(Call::kMkdir, "B", 0);
  // A is still open from the first try, so the first mkdir is for B and the second for C.
  host.fail_nth(Call::kMkdir, 2, ENOSPC);  // B is made, C is not
  EXPECT_EQ(root->enter(parts, 3), ExtractStatus::kCannotMakeDir);
  EXPECT_TRUE(t.exists("OUT/A/B"));
  EXPECT_FALSE(t.exists("OUT/A/B/C"));
  // The chain now stands at A/B, which leaves only C to make.
  EXPECT_EQ(root->enter(parts, 3), ExtractStatus::kOk);  // the fault was once
  EXPECT_TRUE(root->is_current(parts, 3));
}

// A restored file or special file carries its stored time; when the host
// will not set it, the member is reported and nothing is put in place.
TEST(ExtractDirTest, ATimeThatCannotBeSetIsReported) {
  testutil::TempTree t;
  t.write("OUT/KEPT.TXT", "old");
  FaultHost host;
  std::unique_ptr<ExtractRoot> root = ExtractRoot::open(host, t.at("OUT"));
  ASSERT_TRUE(root);
  // One name is free and one is taken. Both fail alike, as the time is set before either way of
  // naming begins.
  for (const char* name : {"NEW.TXT", "KEPT.TXT"}) {
    SCOPED_TRACE(name);
    // Destroyed at the end of each round, so its clean-up is over before the folder is listed.
    std::unique_ptr<ExtractFile> f = written(*root, name, "new");
    ASSERT_TRUE(f);
    host.fail_nth(Call::kUtimens, 1, EPERM);
    EXPECT_EQ(f->commit(kTime, true, 0644), ExtractStatus::kCannotWrite);
    EXPECT_EQ(errno, EPERM);
  }
  EXPECT_EQ(names_in(t.at("OUT")), std::vector<std::string>{"KEPT.TXT"});
  EXPECT_EQ(t.read("OUT/KEPT.TXT"), "old");
}

// make_special: each step that can fail, and what the member then is.
TEST(ExtractDirTest, ASpecialFileThatCannotBeMadeLeavesWhatWasThere) {
  struct Row {
    const char* what;
    bool fifo;
    Call call;
    bool named;  // on the final name (else the next call of its kind)
    int err;
    ExtractStatus want;
  };
  // EOPNOTSUPP on the time call appears twice on purpose: a fifo fails with it, while a link is
  // let through.
  const Row rows[] = {
      {"link not made", false, Call::kSymlink, false, ENOSPC, ExtractStatus::kCannotCreate},
      {"fifo not made", true, Call::kMkfifo, false, EACCES, ExtractStatus::kCannotCreate},
      {"link time", false, Call::kUtimens, false, EIO, ExtractStatus::kCannotCreate},
      {"fifo time", true, Call::kUtimens, false, EOPNOTSUPP, ExtractStatus::kCannotCreate},
      {"not put in place", false, Call::kRename, true, EIO, ExtractStatus::kCannotCreate},
      {"a folder in the way", true, Call::kRename, true, EISDIR, ExtractStatus::kDirInWay},
      // A host that keeps no time on links: the link is still made.
      {"no link times", false, Call::kUtimens, false, EOPNOTSUPP, ExtractStatus::kOk},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    testutil::TempTree t;
    t.write("OUT/L", "old");
    FaultHost host;
    std::unique_ptr<ExtractRoot> root = ExtractRoot::open(host, t.at("OUT"));
    ASSERT_TRUE(root);
    // The rename is the step that carries the final name L. The earlier calls work on a hidden
    // name the test cannot know, so they are picked by count.
    if (r.named) host.fail_named(r.call, "L", r.err);
    else host.fail_nth(r.call, 1, r.err);
    errno = 0;
    EXPECT_EQ(root->make_special("L", r.fifo ? "" : "TARGET", kTime, 0600), r.want);
    // One name in every row: the old file after a failure, the new link after success.
    EXPECT_EQ(names_in(t.at("OUT")), std::vector<std::string>{"L"});
    struct stat st;
    ASSERT_EQ(lstat(t.at("OUT/L").c_str(), &st), 0);
    if (r.want == ExtractStatus::kOk) {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      continue;
    }
    // Removing the hidden name must not change the errno that the caller reads.
    EXPECT_EQ(errno, r.err);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(t.read("OUT/L"), "old");
  }
}

// Files of one folder are made and committed from several threads at once
// (as extraction does), through one host that fails some of them.
TEST(ExtractDirTest, FilesAreCommittedFromSeveralThreadsAtOnce) {
  constexpr int kThreads = 6;
  constexpr int kFilesEach = 25;
  testutil::TempTree t;
  t.mkdir("OUT");
  FaultHost host;
  std::unique_ptr<ExtractRoot> root = ExtractRoot::open(host, t.at("OUT"));
  ASSERT_TRUE(root);
  ASSERT_EQ(root->enter({"DIR"}, 1), ExtractStatus::kOk);
  // The threads share this folder and call ExtractFolder::create on it, so none of them touches
  // the root's chain while others run.
  std::shared_ptr<ExtractFolder> folder = root->current();
  auto name_of = [](int th, int i) { return "F" + std::to_string(th) + "-" + std::to_string(i); };
  // Picks i = 3, 10, 17 and 24 in threads 0, 2 and 4: 12 of the 150 files fail, and the other
  // threads have no failures.
  auto bad = [](int th, int i) { return i % 7 == 3 && th % 2 == 0; };
  for (int th = 0; th < kThreads; ++th)
    for (int i = 0; i < kFilesEach; ++i)
      if (bad(th, i)) {
        // Both ways of naming are failed, as in the single-file test, and armed before any thread
        // starts.
        host.fail_named(Call::kLink, name_of(th, i), EIO);
        host.fail_named(Call::kRename, name_of(th, i), EIO);
      }
  // Sized in full beforehand, so each thread writes only its own slots and nothing is moved under
  // the others.
  std::vector<std::vector<ExtractStatus>> got(kThreads, std::vector<ExtractStatus>(kFilesEach));
  std::vector<std::thread> threads;
  for (int th = 0; th < kThreads; ++th) {
    // th is copied, because the loop changes it while the thread runs.
    threads.emplace_back([&, th] {
      for (int i = 0; i < kFilesEach; ++i) {
        const std::string name = name_of(th, i);
        ExtractStatus st = ExtractStatus::kOk;
        std::unique_ptr<ExtractFile> f = ExtractFolder::create(folder, name, &st);
        if (!f) {
          got[th][i] = st;
          continue;
        }
        // The result needs no check here: a failed write sticks, and commit() then returns
        // kCannotWrite.
        f->write(reinterpret_cast<const uint8_t*>(name.data()), name.size());
        got[th][i] = f->commit(kTime, false, 0);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // Gives up the test's own hold on the folder before the root lets go of its chain.
  folder.reset();
  root->finish();

  std::vector<std::string> want;
  for (int th = 0; th < kThreads; ++th) {
    for (int i = 0; i < kFilesEach; ++i) {
      const std::string name = name_of(th, i);
      EXPECT_EQ(got[th][i], bad(th, i) ? ExtractStatus::kCannotWrite : ExtractStatus::kOk) << name;
      // A failed file must be absent, so it is left out of the list that the folder has to match
      // exactly.
      if (bad(th, i)) continue;
      want.push_back(name);
      EXPECT_EQ(t.read("OUT/DIR/" + name), name);
    }
  }
  // Sorted as text like names_in(), where F0-10 comes before F0-2.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names_in(t.at("OUT/DIR")), want);
}

}  // namespace
