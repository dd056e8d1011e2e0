// A Host that passes every call on to another one; what derives from it
// changes only what it overrides. EnvOverlayHost is one: a few variables
// set or removed, for the programs started through it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

// Each override hands its arguments and result through unchanged and does nothing after the base
// call, so an errno set there is still there for the caller. A call added to Host needs a
// forwarder here as well, or it will not reach the base. Calls the base makes on itself do not
// come back here: an override is seen only by those who call through this object.
class ForwardingHost : public Host {
 public:
  // Keeps a reference, not a copy, so the base must outlive this object. The base may be a
  // forwarding host itself; the outermost override then answers first.
  explicit ForwardingHost(Host& base) : base_(base) {}

  bool write(int fd, const void* data, size_t n, int64_t offset) override { return base_.write(fd, data, n, offset); }
  bool rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
  int open(const char* path, int flags, mode_t mode) override { return base_.open(path, flags, mode); }
  int openat(int dir_fd, const char* name, int flags, mode_t mode) override {
    return base_.openat(dir_fd, name, flags, mode);
  }
  // The structure behind how is passed on untyped, so size has to be its true size.
  int openat2(int dir_fd, const char* path, const void* how, size_t size) override {
    return base_.openat2(dir_fd, path, how, size);
  }
  int stat(const char* path, struct stat* st) override { return base_.stat(path, st); }
  int lstat(const char* path, struct stat* st) override { return base_.lstat(path, st); }
  int fstatat(int dir_fd, const char* name, struct stat* st, int flags) override {
    return base_.fstatat(dir_fd, name, st, flags);
  }
  int access(const char* path, int mode) override { return base_.access(path, mode); }
  ssize_t readlinkat(int dir_fd, const char* name, char* buf, size_t size) override {
    return base_.readlinkat(dir_fd, name, buf, size);
  }
  int mkdir(const char* path, mode_t mode) override { return base_.mkdir(path, mode); }
  int unlink(const char* path) override { return base_.unlink(path); }
  int chdir(const char* path) override { return base_.chdir(path); }
  int mkdirat(int dir_fd, const char* name, mode_t mode) override { return base_.mkdirat(dir_fd, name, mode); }
  int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) override {
    return base_.linkat(from_dir, from, to_dir, to, flags);
  }
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override {
    return base_.renameat(from_dir, from, to_dir, to);
  }
  int unlinkat(int dir_fd, const char* name, int flags) override { return base_.unlinkat(dir_fd, name, flags); }
  int symlinkat(const char* target, int dir_fd, const char* name) override {
    return base_.symlinkat(target, dir_fd, name);
  }
  int mkfifoat(int dir_fd, const char* name, mode_t mode) override { return base_.mkfifoat(dir_fd, name, mode); }
  int fchmodat(int dir_fd, const char* name, mode_t mode, int flags) override {
    return base_.fchmodat(dir_fd, name, mode, flags);
  }
  int utimensat(int dir_fd, const char* name, const struct timespec times[2], int flags) override {
    return base_.utimensat(dir_fd, name, times, flags);
  }
  int futimens(int fd, const struct timespec times[2]) override { return base_.futimens(fd, times); }
  std::string getcwd() override { return base_.getcwd(); }
  std::string realpath(const char* path) override { return base_.realpath(path); }
  long read_folder(int fd, void* buf, size_t size) override { return base_.read_folder(fd, buf, size); }
  int flock(int fd, int operation) override { return base_.flock(fd, operation); }
  bool isatty(int fd) override { return base_.isatty(fd); }
  LocalDate today() override { return base_.today(); }
  std::optional<std::string> env_get(const char* name) override { return base_.env_get(name); }
  std::vector<std::string> environment() override { return base_.environment(); }
  int usable_cpus() override { return base_.usable_cpus(); }
  // The child goes on with its own copy of this object and of the base, so later changes in one
  // process do not show in the other.
  pid_t fork() override { return base_.fork(); }
  // envp goes through as given, in EnvOverlayHost too. A started program sees the overlay only if
  // the caller built envp from environment().
  int execve(const char* path, char* const argv[], char* const envp[]) override {
    return base_.execve(path, argv, envp);
  }
  pid_t waitpid(pid_t pid, int* status, int options) override { return base_.waitpid(pid, status, options); }

 protected:
  // Open to derived classes, so that an override can ask the next host for whatever it does not
  // answer itself.
  Host& base_;
};

// The base host's environment with some variables set (a value) or removed
// (nullopt): what env_get reads and what started programs get.
class EnvOverlayHost : public ForwardingHost {
 public:
  using Variables = std::map<std::string, std::optional<std::string>>;
  // The variables are taken by value and moved in, so later changes to the caller's map have no
  // effect here.
  EnvOverlayHost(Host& base, Variables vars) : ForwardingHost(base), vars_(std::move(vars)) {}

  // Overridden together with environment(), from the same vars_; changing only one would let this
  // process and the programs it starts see different values.
  std::optional<std::string> env_get(const char* name) override;
  std::vector<std::string> environment() override;

  // `all` ("NAME=value" entries) with `vars` applied.
  static std::vector<std::string> apply(std::vector<std::string> all, const Variables& vars);

 private:
  // One setting per name. An empty string is still a value and yields "NAME=", while nullopt
  // leaves the name out altogether.
  Variables vars_;
};
