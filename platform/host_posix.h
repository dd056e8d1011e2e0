// The real host: POSIX calls, the system clock, the process environment.
#pragma once

#include "platform/host.h"

// Carries out host calls against the running system, mostly by one call to the function of the
// same name, so results and errno are the system's own. It has no data members: separate instances
// act on the same process-wide working folder and environment and are interchangeable. Code that
// takes a Host reference can be given this or a test wrapper. After a failed system call, errno
// must be read before another call changes it. Descriptors handed out belong to the caller, who
// closes them directly, as the interface has no close. write goes further than its system call,
// finishing partial writes and retrying after a signal.
class PosixHost : public Host {
 public:
  bool write(int fd, const void* data, size_t n, int64_t offset) override;
  bool rename(const std::string& from, const std::string& to) override;
  int open(const char* path, int flags, mode_t mode) override;
  int openat(int dir_fd, const char* name, int flags, mode_t mode) override;
  int openat2(int dir_fd, const char* path, const void* how, size_t size) override;
  int stat(const char* path, struct stat* st) override;
  int lstat(const char* path, struct stat* st) override;
  int fstatat(int dir_fd, const char* name, struct stat* st, int flags) override;
  int access(const char* path, int mode) override;
  ssize_t readlinkat(int dir_fd, const char* name, char* buf, size_t size) override;
  int mkdir(const char* path, mode_t mode) override;
  int unlink(const char* path) override;
  int chdir(const char* path) override;
  int mkdirat(int dir_fd, const char* name, mode_t mode) override;
  int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) override;
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override;
  int unlinkat(int dir_fd, const char* name, int flags) override;
  int symlinkat(const char* target, int dir_fd, const char* name) override;
  int mkfifoat(int dir_fd, const char* name, mode_t mode) override;
  int fchmodat(int dir_fd, const char* name, mode_t mode, int flags) override;
  int utimensat(int dir_fd, const char* name, const struct timespec times[2], int flags) override;
  int futimens(int fd, const struct timespec times[2]) override;
  std::string getcwd() override;
  std::string realpath(const char* path) override;
  long read_folder(int fd, void* buf, size_t size) override;
  int flock(int fd, int operation) override;
  bool isatty(int fd) override;
  LocalDate today() override;
  std::optional<std::string> env_get(const char* name) override;
  std::vector<std::string> environment() override;
  int usable_cpus() override;
  pid_t fork() override;
  int execve(const char* path, char* const argv[], char* const envp[]) override;
  pid_t waitpid(pid_t pid, int* status, int options) override;
};

// A PosixHost for code that is reached before any core handed one down.
Host& posix_host();
