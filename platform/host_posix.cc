/*
 * Implements the host interface mostly by handing a call straight to the system call or C library
 * function of the same name, leaving errno as that call set it. A few do more: writing loops until
 * all bytes are out, openat2 remembers that the kernel lacks it, and path and environment results
 * are copied into C++ strings. The object holds no state of its own; what persists belongs to the
 * process, such as the environment and the flag for openat2.
 */
#include "platform/host_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/process/cpus.h"

extern char** environ;

bool PosixHost::write(int fd, const void* data, size_t n, int64_t offset) {
  const char* p = static_cast<const char*>(data);
  // A write may take fewer bytes than asked, so the loop goes on from where it stopped: with n =
  // 10 at offset 100 and 4 bytes taken, the next call writes 6 at 104. With n = 0 no call is made
  // and the result is true.
  while (n > 0) {
    ssize_t w = offset == kAtPosition ? ::write(fd, p, n) : ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (w < 0) {
      // A signal arrived before any byte was written, so the same call is repeated unchanged.
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    // With kAtPosition the kernel advances the file position itself, and adding to offset would
    // turn the -1 into a real offset.
    if (offset != kAtPosition) offset += w;
  }
  return true;
}

bool PosixHost::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

int PosixHost::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int PosixHost::openat(int dir_fd, const char* name, int flags, mode_t mode) {
  return ::openat(dir_fd, name, flags, mode);
}
int PosixHost::openat2(int dir_fd, const char* path, const void* how, size_t size) {
#ifdef SYS_openat2
  constexpr long kOpenat2 = SYS_openat2;
#else
  constexpr long kOpenat2 = 437;  // the same number on every Linux architecture
#endif
  // A kernel without it says so once; no call is made after that.
  static std::atomic<bool> missing{false};
  if (missing.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  int fd = static_cast<int>(::syscall(kOpenat2, dir_fd, path, how, size));
  // Only ENOSYS sets the flag; other errors leave later calls free to try. Relaxed order is enough
  // because the flag guards no other data, and a thread that misses it merely makes one more
  // failing call.
  if (fd < 0 && errno == ENOSYS) missing.store(true, std::memory_order_relaxed);
  return fd;
}
int PosixHost::stat(const char* path, struct stat* st) { return ::stat(path, st); }
int PosixHost::lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int PosixHost::fstatat(int dir_fd, const char* name, struct stat* st, int flags) {
  return ::fstatat(dir_fd, name, st, flags);
}
int PosixHost::access(const char* path, int mode) { return ::access(path, mode); }
ssize_t PosixHost::readlinkat(int dir_fd, const char* name, char* buf, size_t size) {
  return ::readlinkat(dir_fd, name, buf, size);
}
int PosixHost::mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int PosixHost::unlink(const char* path) { return ::unlink(path); }
int PosixHost::chdir(const char* path) { return ::chdir(path); }
int PosixHost::mkdirat(int dir_fd, const char* name, mode_t mode) { return ::mkdirat(dir_fd, name, mode); }
int PosixHost::linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  return ::linkat(from_dir, from, to_dir, to, flags);
}
int PosixHost::renameat(int from_dir, const char* from, int to_dir, const char* to) {
  return ::renameat(from_dir, from, to_dir, to);
}
int PosixHost::unlinkat(int dir_fd, const char* name, int flags) { return ::unlinkat(dir_fd, name, flags); }
int PosixHost::symlinkat(const char* target, int dir_fd, const char* name) {
  return ::symlinkat(target, dir_fd, name);
}
int PosixHost::mkfifoat(int dir_fd, const char* name, mode_t mode) { return ::mkfifoat(dir_fd, name, mode); }
int PosixHost::fchmodat(int dir_fd, const char* name, mode_t mode, int flags) {
  return ::fchmodat(dir_fd, name, mode, flags);
}
int PosixHost::utimensat(int dir_fd, const char* name, const struct timespec times[2], int flags) {
  return ::utimensat(dir_fd, name, times, flags);
}
int PosixHost::futimens(int fd, const struct timespec times[2]) { return ::futimens(fd, times); }

std::string PosixHost::getcwd() {
  std::string buf(PATH_MAX, '\0');
  if (!::getcwd(&buf[0], buf.size())) return std::string();
  // Cuts the PATH_MAX-sized buffer at the terminator getcwd wrote, so the string's length is that
  // of the path.
  buf.resize(buf.find('\0'));
  return buf;
}

std::string PosixHost::realpath(const char* path) {
  char* r = ::realpath(path, nullptr);
  if (!r) return std::string();
  std::string s = r;
  ::free(r);
  return s;
}

long PosixHost::read_folder(int fd, void* buf, size_t size) { return ::syscall(SYS_getdents64, fd, buf, size); }

int PosixHost::flock(int fd, int operation) { return ::flock(fd, operation); }

bool PosixHost::isatty(int fd) { return ::isatty(fd) == 1; }

LocalDate PosixHost::today() {
  LocalDateTime t = clock_unix_to_local(static_cast<int64_t>(::time(nullptr)));
  return LocalDate{t.year, t.month, t.day};
}

std::optional<std::string> PosixHost::env_get(const char* name) {
  const char* v = ::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::vector<std::string> PosixHost::environment() {
  std::vector<std::string> all;
  for (char** e = environ; e && *e; ++e) all.emplace_back(*e);
  return all;
}

int PosixHost::usable_cpus() { return ::usable_cpus(); }

pid_t PosixHost::fork() { return ::fork(); }
int PosixHost::execve(const char* path, char* const argv[], char* const envp[]) {
  return ::execve(path, argv, envp);
}
pid_t PosixHost::waitpid(pid_t pid, int* status, int options) { return ::waitpid(pid, status, options); }

Host& posix_host() {
  // Built at the first call, once even when threads race for it, so code running during static
  // initialisation gets a complete object.
  static PosixHost host;
  return host;
}
