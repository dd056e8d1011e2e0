/*
 * Checks WorkLock against real files, descriptors and processes. Lock paths are given in DOS form
 * and resolved through a drive map that the fixture points at a temporary tree, while the checks
 * look at the same file by its host name. Where a second process matters, a forked child takes the
 * lock and reports back through its exit status, a pipe or a pid file. The children leave through
 * _exit or a kill, so no destructor removes their lock file.
 */
#include "platform/files/work_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/dosview/drives.h"
#include "platform/process/spawn.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"
#include "platform/host_posix.h"

namespace {

using testutil::TempTree;

// gtest builds a new fixture for each test, so a lock file left behind by one test is not seen by
// the next.
class WorkLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // take() creates the lock file but no folder, so the folder has to exist first.
    t_.mkdir("work");
    testutil::map_drives("C=" + t_.path(), t_.path());
  }
  // Runs before t_ is destroyed, so the drive map stops pointing into the tree while the tree
  // still exists.
  void TearDown() override { testutil::map_drives("C=/", "/"); }

  TempTree t_;
  const std::string path_ = "C:\\work\\_ZARBEL_.LCK";
};

TEST_F(WorkLockTest, OneHolderAtATimeAndTheFileGoesWithTheLock) {
  WorkLock first, second;
  ASSERT_EQ(first.take(posix_host(), path_), WorkLockState::kHeld);
  EXPECT_TRUE(t_.exists("work/_ZARBEL_.LCK"));
  // Another open of the same file, even in this process, is kept out.
  EXPECT_EQ(second.take(posix_host(), path_), WorkLockState::kBusy);
  // The refused take() closed only its own descriptor and recorded nothing to release, so the
  // holder's file stays.
  EXPECT_TRUE(t_.exists("work/_ZARBEL_.LCK"));
  first.release();
  EXPECT_FALSE(t_.exists("work/_ZARBEL_.LCK"));
  EXPECT_EQ(second.take(posix_host(), path_), WorkLockState::kHeld);
}

TEST_F(WorkLockTest, AFileLeftByAKilledHolderIsTakenOver) {
  pid_t pid = fork();
  if (pid == 0) {
    WorkLock lock;
    _exit(lock.take(posix_host(), path_) == WorkLockState::kHeld ? 0 : 1);  // no release: as if killed
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(t_.exists("work/_ZARBEL_.LCK"));
  WorkLock lock;
  // The open creates the file only if it is missing and accepts one that is there; what decides is
  // the kernel lock, which ended with the child.
  EXPECT_EQ(lock.take(posix_host(), path_), WorkLockState::kHeld);
}

TEST_F(WorkLockTest, ALockHeldInAnotherProcessKeepsUsOut) {
  // One pipe tells the parent how the child's take() went, the other keeps the child alive, and so
  // the lock held, until the parent has made its own attempt.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  if (pid == 0) {
    WorkLock lock;
    char c = lock.take(posix_host(), path_) == WorkLockState::kHeld ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    if (read(done[0], &c, 1) < 0) _exit(2);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  WorkLock lock;
  EXPECT_EQ(lock.take(posix_host(), path_), WorkLockState::kBusy);
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Tried only after waitpid: the child's descriptor is surely closed by then, though its lock
  // file is still there.
  EXPECT_EQ(lock.take(posix_host(), path_), WorkLockState::kHeld);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

bool alive(pid_t pid) {
  std::string stat = testutil::read_file("/proc/" + std::to_string(pid) + "/stat");
  // The state letter follows the command name, which stands in parentheses and may contain ')'
  // itself, hence the search from the end. In "42 (sh) S 1" the last ')' is at 6 and the state at
  // 8. A zombie counts as dead, and so does an empty text.
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// True when the process holds the file open.
bool holds_open(pid_t pid, const std::string& path) {
  // With an error code the iterator for a process that is gone starts at its end instead of
  // throwing, and the answer is false.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    if (std::filesystem::read_symlink(e.path(), ec) == path) return true;
  }
  return false;
}

// Waiting for the child to start is bounded, so that a broken start fails
// the test instead of hanging it.
constexpr int kStartWaitSteps = 12000;
// 12000 steps of 1 ms give the child at least 12 seconds to start.
constexpr auto kStep = std::chrono::milliseconds(1);
constexpr auto kDeathLimit = std::chrono::seconds(1);

// A driver killed outright: its child goes with it, and the lock stays
// taken for as long as the child lives.
TEST_F(WorkLockTest, AChildEndsWithAKilledHolderAndKeepsTheLockTillThen) {
  const std::string pid_file = t_.at("child.pid");
  pid_t driver = fork();
  ASSERT_GE(driver, 0);
  if (driver == 0) {
    WorkLock lock;
    if (lock.take(posix_host(), path_) != WorkLockState::kHeld) _exit(3);
    // The pid is written under another name and moved into place, so the parent never reads half a
    // number. exec keeps the process id, so $$ is also the pid of the sleep.
    spawn_and_wait(posix_host(), "/bin/sh", {"sh", "-c", "echo $$ > '" + pid_file + ".new' && mv '" + pid_file + ".new' '" +
                                               pid_file + "' && exec sleep 60"});
    _exit(0);
  }
  pid_t child = 0;
  for (int i = 0; i < kStartWaitSteps && child <= 0; ++i) {
    std::this_thread::sleep_for(kStep);
    // atol gives 0 for an empty text, which keeps the loop waiting.
    child = static_cast<pid_t>(std::atol(testutil::read_file(pid_file).c_str()));
  }
  ASSERT_GT(child, 0) << "the child never started";
  // take() cleared the close-on-exec flag, so the descriptor survives both the start of the shell
  // and its exec of sleep.
  EXPECT_TRUE(holds_open(child, t_.at("work/_ZARBEL_.LCK")));
  WorkLock second;
  EXPECT_EQ(second.take(posix_host(), path_), WorkLockState::kBusy);

  ASSERT_EQ(kill(driver, SIGKILL), 0);
  // This reaps the driver only. The child is not ours to wait for, so its end is watched through
  // /proc.
  ASSERT_EQ(waitpid(driver, nullptr, 0), driver);
  auto killed = std::chrono::steady_clock::now();
  while (alive(child) && std::chrono::steady_clock::now() - killed < kDeathLimit) {
    WorkLockState st = second.take(posix_host(), path_);
    // Taken only once the child has let go of its files, which it does
    // only on its way out: it is gone a moment later.
    if (st == WorkLockState::kHeld) {
      auto taken = std::chrono::steady_clock::now();
      while (alive(child) && std::chrono::steady_clock::now() - taken < kDeathLimit) std::this_thread::sleep_for(kStep);
      EXPECT_FALSE(alive(child));
      // Gives the lock up again so that the take() after the loop starts from a free one.
      second.release();
    } else {
      EXPECT_EQ(st, WorkLockState::kBusy);
    }
    std::this_thread::sleep_for(kStep);
  }
  EXPECT_FALSE(alive(child)) << "the child outlived its parent by a second";
  // Keeps a failed run from leaving the sleep behind for the rest of its minute.
  if (alive(child)) kill(child, SIGKILL);
  EXPECT_EQ(second.take(posix_host(), path_), WorkLockState::kHeld);
}

TEST_F(WorkLockTest, NoLockThroughALinkOrInAMissingFolder) {
  t_.write("elsewhere", "keep");
  ASSERT_EQ(symlink(t_.at("elsewhere").c_str(), t_.at("work/_ZARBEL_.LCK").c_str()), 0);
  WorkLock lock;
  // O_NOFOLLOW makes the open fail on the link itself, so its target is neither opened nor locked.
  EXPECT_EQ(lock.take(posix_host(), path_), WorkLockState::kNotCreated);
  EXPECT_EQ(t_.read("elsewhere"), "keep");
  EXPECT_EQ(lock.take(posix_host(), "C:\\NOWHERE\\_ZARBEL_.LCK"), WorkLockState::kNotCreated);
  // A FIFO in its place neither blocks nor serves as the lock.
  ASSERT_EQ(mkfifo(t_.at("work/FIFO.LCK").c_str(), 0644), 0);
  EXPECT_EQ(lock.take(posix_host(), "C:\\work\\FIFO.LCK"), WorkLockState::kNotCreated);
}

}  // namespace
