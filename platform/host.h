// The one door to the host, as leveldb's Env is: each program's core is
// handed a Host, and main() makes the real one (PosixHost, host_posix.h).
// Tests wrap it (tests/testutil/fault_host.h) to fail a write, an open, a
// folder read, a lock or a program start, fill the disk, act just before a
// rename, or fix the date, the environment, the working folder, what is a
// terminal and the CPU count.
//
// Most calls are the system calls themselves, with their arguments and
// results (-1 with errno set), so that code reads as it would on the bare
// host and the real host costs one virtual call per system call.
// What is done on a descriptor already open stays direct (read, fstat,
// lseek, close, dup, dup2, fchmod), except futimens, whose failure leaves a
// restored file with a wrong time and so must be testable.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

class Host {
 public:
  // For write(): at the file position rather than at an offset.
  static constexpr int64_t kAtPosition = -1;

  virtual ~Host() = default;

  // Writes all `n` bytes to `fd`, at `offset` or (kAtPosition) at the file
  // position. False with errno set when the write failed.
  virtual bool write(int fd, const void* data, size_t n, int64_t offset) = 0;
  // Renames `from` over `to`, replacing whatever is at `to` (a link too,
  // never following it). False with errno set.
  virtual bool rename(const std::string& from, const std::string& to) = 0;

  // Files and folders, as open(2), openat(2), stat(2), lstat(2),
  // fstatat(2), access(2), readlinkat(2) (AT_FDCWD for a path), mkdir(2),
  // unlink(2), chdir(2).
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int openat(int dir_fd, const char* name, int flags, mode_t mode) = 0;
  // openat2(2) with its `how` of `size` bytes; -1 with ENOSYS where the
  // kernel has none.
  virtual int openat2(int dir_fd, const char* path, const void* how, size_t size) = 0;
  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int lstat(const char* path, struct stat* st) = 0;
  virtual int fstatat(int dir_fd, const char* name, struct stat* st, int flags) = 0;
  virtual int access(const char* path, int mode) = 0;
  virtual ssize_t readlinkat(int dir_fd, const char* name, char* buf, size_t size) = 0;
  virtual int mkdir(const char* path, mode_t mode) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int chdir(const char* path) = 0;
  // Names below an open folder, as mkdirat(2), linkat(2), renameat(2),
  // unlinkat(2), symlinkat(2), mkfifoat(3), fchmodat(2), utimensat(2) and
  // futimens(3).
  virtual int mkdirat(int dir_fd, const char* name, mode_t mode) = 0;
  virtual int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) = 0;
  virtual int renameat(int from_dir, const char* from, int to_dir, const char* to) = 0;
  virtual int unlinkat(int dir_fd, const char* name, int flags) = 0;
  virtual int symlinkat(const char* target, int dir_fd, const char* name) = 0;
  virtual int mkfifoat(int dir_fd, const char* name, mode_t mode) = 0;
  virtual int fchmodat(int dir_fd, const char* name, mode_t mode, int flags) = 0;
  virtual int utimensat(int dir_fd, const char* name, const struct timespec times[2], int flags) = 0;
  virtual int futimens(int fd, const struct timespec times[2]) = 0;
  // The working folder; empty when it cannot be read.
  virtual std::string getcwd() = 0;
  // The path with symbolic links resolved; empty (errno set) when it cannot be.
  virtual std::string realpath(const char* path) = 0;
  // One read of a folder opened for reading: getdents64(2) into `buf`;
  // bytes filled, 0 at the end, -1 with errno.
  virtual long read_folder(int fd, void* buf, size_t size) = 0;

  // Locks, as flock(2).
  virtual int flock(int fd, int operation) = 0;

  // Whether a descriptor is a terminal, as isatty(3).
  virtual bool isatty(int fd) = 0;

  // The local date.
  virtual LocalDate today() = 0;
  // A variable of the host environment; nullopt when it is not set.
  virtual std::optional<std::string> env_get(const char* name) = 0;
  // The whole environment ("NAME=value"), as the programs started get it.
  virtual std::vector<std::string> environment() = 0;
  // How many processors the process may run on; at least 1.
  virtual int usable_cpus() = 0;

  // Processes, as fork(2), execve(2) (in the child; returns only when it
  // failed) and waitpid(2).
  virtual pid_t fork() = 0;
  virtual int execve(const char* path, char* const argv[], char* const envp[]) = 0;
  virtual pid_t waitpid(pid_t pid, int* status, int options) = 0;
};
