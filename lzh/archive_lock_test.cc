#include "lzh/archive_lock.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <cstring>

#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

using testutil::FaultHost;

std::string last_part(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A lock that cannot be taken says why, in the lock's own words; nothing
// is waited for.
TEST(ArchiveLockTest, ALockThatCannotBeTakenSaysWhy) {
  struct Row {
    const char* what;
    bool archive_exists;
    int lock_err;  // every flock fails so
    int open_err;  // the open of the lock file fails so
    std::string why;
  };
  const Row rows[] = {
      {"archive not lockable", true, ENOLCK, 0, std::string("cannot lock: ") + std::strerror(ENOLCK)},
      {"lock file not lockable", false, ENOLCK, 0, std::string("cannot lock: ") + std::strerror(ENOLCK)},
      {"no lock file", false, 0, EACCES, std::string("cannot create the lock file: ") + std::strerror(EACCES)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    testutil::TempTree t;
    if (r.archive_exists) t.write("A.LZH", "x");
    const std::string archive = t.at("A.LZH");
    FaultHost host;
    host.fail_lock(r.lock_err);
    if (r.open_err) host.fail_open(last_part(ArchiveLock::lock_file_path(archive)), r.open_err);
    bool said_busy = false;
    std::string why;
    EXPECT_FALSE(ArchiveLock::acquire(host, archive, &why, [&] { said_busy = true; }));
    EXPECT_EQ(why, r.why);
    EXPECT_FALSE(said_busy);
  }
}

// The holder clears what a killed run left (its scratch file, and the lock
// file once the archive exists), and removes its own lock file when it
// lets go; all of it through the host it was given.
TEST(ArchiveLockTest, TheHolderClearsSideFilesThroughItsHost) {
  testutil::TempTree t;
  const std::string archive = t.at("A.LZH");
  const std::string scratch = ArchiveLock::scratch_path(archive);
  const std::string lock_file = ArchiveLock::lock_file_path(archive);
  testutil::write_file(scratch, "killed");
  FaultHost host;
  std::string why;
  {
    std::unique_ptr<ArchiveLock> lock = ArchiveLock::acquire(host, archive, &why);
    ASSERT_TRUE(lock) << why;
    EXPECT_FALSE(t.exists(last_part(scratch)));
    EXPECT_TRUE(t.exists(last_part(lock_file)));
  }
  EXPECT_FALSE(t.exists(last_part(lock_file)));
  const int removals = host.calls(FaultHost::Call::kUnlink);
  EXPECT_GE(removals, 2);

  t.write("A.LZH", "x");
  testutil::write_file(lock_file, "");
  testutil::write_file(scratch, "killed");
  {
    std::unique_ptr<ArchiveLock> lock = ArchiveLock::acquire(host, archive, &why);
    ASSERT_TRUE(lock) << why;
    // A second holder through the same host waits: the lock is exclusive.
    std::unique_ptr<FileLock> other;
    EXPECT_EQ(FileLock::lock_existing(host, archive, &other, &why), LockStatus::kBusy);
  }
  EXPECT_EQ(t.read("A.LZH"), "x");
  EXPECT_FALSE(t.exists(last_part(scratch)));
  EXPECT_FALSE(t.exists(last_part(lock_file)));
  EXPECT_GE(host.calls(FaultHost::Call::kUnlink), removals + 2);
}

}  // namespace
