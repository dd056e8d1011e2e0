#include "platform/files/file_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files/binary_file.h"
#include "platform/host_posix.h"
#include "tests/testutil/temp_tree.h"

namespace {

PosixHost host;

// flock locks belong to an open file, so two locks taken in one process
// exclude each other as two processes would.
TEST(FileLockTest, ExistingFileIsLockedOnce) {
  testutil::TempTree t;
  t.write("A.LZH", "x");
  std::unique_ptr<FileLock> first, second;
  std::string why;
  ASSERT_EQ(FileLock::lock_existing(host, t.at("A.LZH"), &first, &why), LockStatus::kLocked) << why;
  EXPECT_EQ(FileLock::lock_existing(host, t.at("A.LZH"), &second, &why), LockStatus::kBusy);
  first.reset();
  EXPECT_EQ(FileLock::lock_existing(host, t.at("A.LZH"), &second, &why), LockStatus::kLocked);
  second.reset();
  EXPECT_EQ(t.read("A.LZH"), "x");  // the file itself is never touched
  EXPECT_EQ(FileLock::lock_existing(host, t.at("NONE"), &first, &why), LockStatus::kMissing);
}

// A file replaced under the same name is a new file: the lock on the old
// one does not hold the new one.
TEST(FileLockTest, ReplacedFileIsANewLock) {
  testutil::TempTree t;
  t.write("A.LZH", "old");
  std::unique_ptr<FileLock> old_lock, new_lock;
  std::string why;
  ASSERT_EQ(FileLock::lock_existing(host, t.at("A.LZH"), &old_lock, &why), LockStatus::kLocked);
  t.write("next", "new");
  ASSERT_EQ(std::rename(t.at("next").c_str(), t.at("A.LZH").c_str()), 0);
  EXPECT_EQ(FileLock::lock_existing(host, t.at("A.LZH"), &new_lock, &why), LockStatus::kLocked);
}

TEST(FileLockTest, LockFileIsRemovedWhenLetGo) {
  testutil::TempTree t;
  std::unique_ptr<FileLock> first, second;
  std::string why;
  ASSERT_EQ(FileLock::lock_file(host, t.at(".l"), &first, &why), LockStatus::kLocked) << why;
  EXPECT_TRUE(t.exists(".l"));
  EXPECT_EQ(FileLock::lock_file(host, t.at(".l"), &second, &why), LockStatus::kBusy);
  first.reset();
  EXPECT_FALSE(t.exists(".l"));
  // A leftover from a killed holder is simply taken over.
  t.write(".l", "");
  ASSERT_EQ(FileLock::lock_file(host, t.at(".l"), &second, &why), LockStatus::kLocked);
  second.reset();
  EXPECT_FALSE(t.exists(".l"));
  // Never through a link.
  ASSERT_EQ(symlink(t.at("target").c_str(), t.at(".l").c_str()), 0);
  EXPECT_EQ(FileLock::lock_file(host, t.at(".l"), &first, &why), LockStatus::kError);
  EXPECT_FALSE(t.exists("target"));
}

TEST(FileLockTest, PathHelpers) {
  testutil::TempTree t;
  EXPECT_TRUE(lock_path_missing(host, t.at("none")));
  ASSERT_EQ(symlink(t.at("none").c_str(), t.at("dangling").c_str()), 0);
  EXPECT_TRUE(lock_path_missing(host, t.at("dangling")));  // as opening it would find
  t.write("here", "");
  EXPECT_FALSE(lock_path_missing(host, t.at("here")));
  EXPECT_TRUE(lock_remove_file(host, t.at("dangling")));
  EXPECT_TRUE(lock_remove_file(host, t.at("dangling")));
  EXPECT_TRUE(lock_path_missing(host, t.at("dangling")));
  EXPECT_TRUE(t.exists("here"));
}

}  // namespace
