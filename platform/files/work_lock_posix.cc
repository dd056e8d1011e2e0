#include "platform/files/work_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosview/drives.h"

namespace {

// Readable by everyone: a user who may not write the file can still lock
// it through a read-only descriptor, and so still keeps out of others' runs.
constexpr mode_t kLockFileMode = 0644;
// A holder that removes the file between our open and our lock makes us
// try again; more rounds than this mean something else is wrong.
constexpr int kMaxTakeRounds = 16;

// Only a plain file will do; a planted FIFO or device must not block or
// stand in for the lock.
int open_lock_file(Host& h, const std::string& host) {
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = h.open(host.c_str(), O_RDWR | O_CREAT | kFlags, kLockFileMode);
  if (fd < 0 && errno == EACCES) fd = h.open(host.c_str(), O_RDONLY | kFlags, 0);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when the path still names the file that fd has open.
bool still_named(Host& h, int fd, const std::string& host) {
  struct stat by_fd, by_name;
  return fstat(fd, &by_fd) == 0 && h.lstat(host.c_str(), &by_name) == 0 &&
         by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

}  // namespace

WorkLock::~WorkLock() { release(); }

WorkLockState WorkLock::take(Host& h, const std::string& dos_path) {
  release();
  std::string host;
  if (!dos_to_host(dos_path, &host)) return WorkLockState::kNotCreated;
  for (int round = 0; round < kMaxTakeRounds; ++round) {
    int fd = open_lock_file(h, host);
    if (fd < 0) return WorkLockState::kNotCreated;
    int r;
    do {
      r = h.flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      int err = errno;
      close(fd);
      return err == EWOULDBLOCK ? WorkLockState::kBusy : WorkLockState::kNotCreated;
    }
    // A lock on a file that its holder has just removed keeps out no one.
    if (still_named(h, fd, host)) {
      // Children inherit the descriptor, and with it the lock: the kernel
      // holds it until the last of them has ended, even when this process
      // is killed outright and a child outlives it for a moment.
      int fdflags = fcntl(fd, F_GETFD);
      if (fdflags >= 0) fcntl(fd, F_SETFD, fdflags & ~FD_CLOEXEC);
      fd_ = fd;
      host_ = &h;
      host_path_ = host;
      return WorkLockState::kHeld;
    }
    close(fd);
  }
  return WorkLockState::kNotCreated;
}

void WorkLock::release() {
  if (fd_ < 0) return;
  // Removed while still locked, so that no one locks the file after us.
  host_->unlink(host_path_.c_str());
  close(fd_);
  fd_ = -1;
  host_path_.clear();
}
