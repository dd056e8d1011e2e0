#include "platform/files/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>


namespace {

constexpr mode_t kLockFileMode = 0644;  // other users may open it to wait; it holds nothing

// The lock file this process made, for a stop signal to remove: a run told
// to stop leaves no lock file behind (a kill still may; the next holder
// takes it over).
constexpr size_t kSignalPathMax = 4096;
char g_remove_on_signal[kSignalPathMax];
volatile sig_atomic_t g_have_remove_path = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void remove_and_stop(int sig) {
  if (g_have_remove_path) ::unlink(g_remove_on_signal);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void remove_on_stop_signal(const std::string& path) {
  if (path.size() >= kSignalPathMax) return;
  std::memcpy(g_remove_on_signal, path.c_str(), path.size() + 1);
  g_have_remove_path = 1;
  for (int sig : kStopSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;  // nohup stays nohup
    struct sigaction sa {};
    sa.sa_handler = remove_and_stop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes the lock on an open fd: kLocked, kBusy, or kError.
LockStatus try_flock(Host& host, int fd, std::string* why) {
  for (;;) {
    if (host.flock(fd, LOCK_EX | LOCK_NB) == 0) return LockStatus::kLocked;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return LockStatus::kBusy;
    *why = std::string("cannot lock: ") + std::strerror(errno);
    return LockStatus::kError;
  }
}

}  // namespace

LockStatus FileLock::lock_existing(Host& host, const std::string& path, std::unique_ptr<FileLock>* lock,
                                   std::string* why) {
  int fd = host.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) {
    if (errno == ENOENT) return LockStatus::kMissing;
    *why = std::string("cannot open: ") + std::strerror(errno);
    return LockStatus::kError;
  }
  LockStatus s = try_flock(host, fd, why);
  struct stat held, now;
  if (s == LockStatus::kLocked &&
      (::fstat(fd, &held) != 0 || host.stat(path.c_str(), &now) != 0 || !same_file(held, now)))
    s = LockStatus::kChanged;
  if (s != LockStatus::kLocked) {
    ::close(fd);
    return s;
  }
  lock->reset(new FileLock(host, fd, ""));
  return LockStatus::kLocked;
}

LockStatus FileLock::lock_file(Host& host, const std::string& path, std::unique_ptr<FileLock>* lock,
                               std::string* why) {
  int fd = host.open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kLockFileMode);
  if (fd < 0) {
    *why = std::string("cannot create the lock file: ") + std::strerror(errno);
    return LockStatus::kError;
  }
  LockStatus s = try_flock(host, fd, why);
  struct stat held, now;
  // The previous holder may have removed the file between our open and lock.
  if (s == LockStatus::kLocked &&
      (::fstat(fd, &held) != 0 || host.lstat(path.c_str(), &now) != 0 || !same_file(held, now)))
    s = LockStatus::kChanged;
  if (s != LockStatus::kLocked) {
    ::close(fd);
    return s;
  }
  lock->reset(new FileLock(host, fd, path));
  remove_on_stop_signal(path);
  return LockStatus::kLocked;
}

FileLock::~FileLock() {
  // Removed while still held, so no one can lock this file and believe it current.
  if (!remove_.empty()) {
    g_have_remove_path = 0;
    host_.unlink(remove_.c_str());
  }
  ::close(fd_);
}

bool lock_path_missing(Host& host, const std::string& path) {
  struct stat s;
  return host.stat(path.c_str(), &s) != 0 && errno == ENOENT;
}

bool lock_remove_file(Host& host, const std::string& path) {
  return host.unlink(path.c_str()) == 0 || errno == ENOENT;
}

void lock_pause_milliseconds(int ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
