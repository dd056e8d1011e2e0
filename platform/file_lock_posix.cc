/*
 * Takes exclusive advisory locks with flock, without waiting, on a file that must exist or on a
 * lock file created for the purpose. After locking, the open descriptor is compared with what the
 * path names now, and a lock on a replaced or removed file is given up as kChanged. The FileLock
 * then owns the descriptor, and destroying it releases the lock. The reason text is written only
 * for kError.
 */
#include "platform/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr mode_t kLockFileMode = 0644;  // other users may open it to wait; it holds nothing

// Inode numbers are unique only within one device, so both must match.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes the lock on an open fd: kLocked, kBusy, or kError.
LockStatus try_flock(int fd, std::string* why) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockStatus::kLocked;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return LockStatus::kBusy;
    *why = std::string("cannot lock: ") + std::strerror(errno);
    return LockStatus::kError;
  }
}

}  // namespace

LockStatus FileLock::lock_existing(const std::string& path, std::unique_ptr<FileLock>* lock, std::string* why) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return LockStatus::kMissing;
    *why = std::string("cannot open: ") + std::strerror(errno);
    return LockStatus::kError;
  }
  LockStatus s = try_flock(fd, why);
  struct stat held, now;
  if (s == LockStatus::kLocked &&
      (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &now) != 0 || !same_file(held, now)))
    s = LockStatus::kChanged;
  if (s != LockStatus::kLocked) {
    ::close(fd);
    return s;
  }
  lock->reset(new FileLock(fd, ""));
  return LockStatus::kLocked;
}

// Say A holds inode 7 and B opens it; A unlinks it and exits, and C creates inode 8. B can now
// lock 7, but the path names 8, so B gets kChanged.
LockStatus FileLock::lock_file(const std::string& path, std::unique_ptr<FileLock>* lock, std::string* why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kLockFileMode);
  if (fd < 0) {
    *why = std::string("cannot create the lock file: ") + std::strerror(errno);
    return LockStatus::kError;
  }
  LockStatus s = try_flock(fd, why);
  struct stat held, now;
  // The previous holder may have removed the file between our open and lock.
  if (s == LockStatus::kLocked &&
      (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &now) != 0 || !same_file(held, now)))
    s = LockStatus::kChanged;
  if (s != LockStatus::kLocked) {
    ::close(fd);
    return s;
  }
  // Passing the path makes the destructor delete the file; lock_existing passes "" and leaves its
  // file in place.
  lock->reset(new FileLock(fd, path));
  return LockStatus::kLocked;
}

FileLock::~FileLock() {
  // Removed while still held, so no one can lock this file and believe it current.
  if (!remove_.empty()) ::unlink(remove_.c_str());
  ::close(fd_);
}

bool lock_path_missing(const std::string& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) != 0 && errno == ENOENT;
}

bool lock_remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

void lock_pause_milliseconds(int ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // An interrupted nanosleep stores the time left in ts, so the loop sleeps just the remainder.
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
