/*
 * Passes system calls on to the real POSIX host, except where a test has asked for a failure or a
 * fixed answer. The setters store the request under one mutex; the overridden calls look it up,
 * execve alone without the mutex, then fail with errno set, give the fixed answer, or call real_
 * with the mutex released. The opens share refused_open to fail by name and opened to note the
 * descriptors whose reads read_folder must fail.
 */
#include "tests/testutil/fault_host.h"

#include <errno.h>

#include <algorithm>

#include "platform/console.h"
#include "platform/dosview/drives.h"

namespace testutil {

// Trailing slashes go first, so "a/b/" and "a/b" both give "b". A null path and "/" give an empty
// name.
std::string FaultHost::last_name(const char* path) {
  std::string p = path ? path : "";
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Both calls belong in the destructor's body, where real_ and mu_ still exist; members are
// destroyed after it.
FaultHost::~FaultHost() {
  drives_forget_host(*this);
  console_forget_host(*this);
}

void FaultHost::fail_write(int nth) {
  std::lock_guard<std::mutex> lock(mu_);
  fail_countdown_ = nth > 0 ? nth : 0;
}

void FaultHost::fill_disk_after(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  full_after_set_ = true;
  room_ = bytes;
}

void FaultHost::before_rename(RenameStep step) {
  std::lock_guard<std::mutex> lock(mu_);
  before_rename_ = std::move(step);
}

void FaultHost::fail_open(const std::string& name, int err) {
  std::lock_guard<std::mutex> lock(mu_);
  if (err) open_faults_[name] = err;
  else open_faults_.erase(name);
}

void FaultHost::fail_folder_read(const std::string& name, int err) {
  std::lock_guard<std::mutex> lock(mu_);
  bad_folder_ = err ? name : std::string();
  bad_folder_err_ = err;
  // Descriptors opened before this call are forgotten, so the folder has to be opened afterwards
  // for its reads to fail.
  bad_folder_fds_.clear();
}

void FaultHost::have_openat2(bool yes) {
  std::lock_guard<std::mutex> lock(mu_);
  no_openat2_ = !yes;
}

void FaultHost::fail_lock(int err) {
  std::lock_guard<std::mutex> lock(mu_);
  lock_err_ = err;
}

void FaultHost::fail_start(int fork_err, int exec_err) {
  std::lock_guard<std::mutex> lock(mu_);
  fork_err_ = fork_err;
  exec_err_ = exec_err;
}

void FaultHost::fix_date(LocalDate date) {
  std::lock_guard<std::mutex> lock(mu_);
  date_ = date;
}

void FaultHost::fix_env(const std::string& name, std::optional<std::string> value) {
  std::lock_guard<std::mutex> lock(mu_);
  // A stored nullopt is an answer of its own (unset), unlike a name with no entry, which env_get
  // passes to the real host.
  env_[name] = std::move(value);
}

void FaultHost::fix_cwd(const std::string& host_path) {
  std::lock_guard<std::mutex> lock(mu_);
  cwd_ = host_path;
}

void FaultHost::fix_terminal(int fd, bool terminal) {
  std::lock_guard<std::mutex> lock(mu_);
  terminal_[fd] = terminal;
}

void FaultHost::fix_cpus(int count) {
  std::lock_guard<std::mutex> lock(mu_);
  cpus_ = count;
}

int FaultHost::writes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return writes_;
}

int FaultHost::folder_reads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return folder_reads_;
}

bool FaultHost::write(int fd, const void* data, size_t n, int64_t offset) {
  size_t fits = n;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++writes_;
    // With fail_write(2) the first write takes the count from 2 to 1 and goes on; the second takes
    // it to 0 and fails. At 0 the test is skipped, so the fault strikes once. A write failed here
    // uses up no room.
    if (fail_countdown_ > 0 && --fail_countdown_ == 0) {
      errno = EIO;
      return false;
    }
    if (full_after_set_) {
      // With 10 bytes of room, a write of 6 leaves 4; the next write of 6 stores 4 and fails with
      // ENOSPC, and later non-empty ones store nothing.
      fits = static_cast<size_t>(std::min<uint64_t>(n, room_));
      room_ -= fits;
    }
  }
  if (fits > 0 && !real_.write(fd, data, fits, offset)) return false;
  if (fits < n) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

bool FaultHost::rename(const std::string& from, const std::string& to) {
  RenameStep step;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The step is copied and run without the mutex, which is not recursive, so it may call this
    // host itself. It runs even when the rename is refused just after.
    step = before_rename_;
  }
  if (step) step(from, to);
  if (int err = refused(Call::kRename, from.c_str(), to.c_str())) {
    errno = err;
    return false;
  }
  return real_.rename(from, to);
}

int FaultHost::refused_open(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = open_faults_.find(name);
  if (it == open_faults_.end()) return 0;
  return it->second;
}

int FaultHost::opened(const std::string& name, int fd) {
  if (fd < 0) return fd;
  std::lock_guard<std::mutex> lock(mu_);
  // A descriptor number comes back after a close: only the folder asked for
  // keeps the fault.
  if (!bad_folder_.empty() && name == bad_folder_) bad_folder_fds_[fd] = 0;
  else bad_folder_fds_.erase(fd);
  return fd;
}

int FaultHost::open(const char* path, int flags, mode_t mode) {
  const std::string name = last_name(path);
  if (int err = refused_open(name)) {
    errno = err;
    return -1;
  }
  return opened(name, real_.open(path, flags, mode));
}

int FaultHost::openat(int dir_fd, const char* name, int flags, mode_t mode) {
  const std::string last = last_name(name);
  if (int err = refused_open(last)) {
    errno = err;
    return -1;
  }
  return opened(last, real_.openat(dir_fd, name, flags, mode));
}

int FaultHost::openat2(int dir_fd, const char* path, const void* how, size_t size) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (no_openat2_) {
      errno = ENOSYS;
      return -1;
    }
  }
  // One call resolves the whole path, so a fault on any folder of it
  // counts, as it would in a walk that opens each folder.
  std::string rest = path;
  // For "a/b/c" the loop asks about "a" and then "b", cutting each off the front; "c" is asked
  // about below.
  for (size_t i = 0; (i = rest.find('/')) != std::string::npos; rest.erase(0, i + 1)) {
    if (int err = refused_open(rest.substr(0, i))) {
      errno = err;
      return -1;
    }
  }
  const std::string last = last_name(path);
  if (int err = refused_open(last)) {
    errno = err;
    return -1;
  }
  return opened(last, real_.openat2(dir_fd, path, how, size));
}

long FaultHost::read_folder(int fd, void* buf, size_t size) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++folder_reads_;
    auto it = bad_folder_fds_.find(fd);
    // The count starts at 0 in opened: the first read passes and makes it 1, and from then on
    // reads of this descriptor fail.
    if (it != bad_folder_fds_.end() && it->second++ > 0) {
      errno = bad_folder_err_;
      return -1;
    }
  }
  return real_.read_folder(fd, buf, size);
}

int FaultHost::flock(int fd, int operation) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The operation is not looked at, so unlocking fails too.
    if (lock_err_) {
      errno = lock_err_;
      return -1;
    }
  }
  return real_.flock(fd, operation);
}

bool FaultHost::isatty(int fd) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = terminal_.find(fd);
    if (it != terminal_.end()) return it->second;
  }
  return real_.isatty(fd);
}

std::string FaultHost::getcwd() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (cwd_) return *cwd_;
  }
  return real_.getcwd();
}

LocalDate FaultHost::today() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (date_) return *date_;
  }
  return real_.today();
}

std::optional<std::string> FaultHost::env_get(const char* name) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = env_.find(name);
    if (it != env_.end()) return it->second;
  }
  return real_.env_get(name);
}

std::vector<std::string> FaultHost::environment() {
  EnvOverlayHost::Variables fixed;
  {
    std::lock_guard<std::mutex> lock(mu_);
    fixed = env_;
  }
  return EnvOverlayHost::apply(real_.environment(), fixed);
}

int FaultHost::usable_cpus() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (cpus_ > 0) return cpus_;
  }
  return real_.usable_cpus();
}

pid_t FaultHost::fork() {
  {
    // A refusal creates no child. The mutex is released before the real fork, so this thread does
    // not carry it locked into the child.
    std::lock_guard<std::mutex> lock(mu_);
    if (fork_err_) {
      errno = fork_err_;
      return -1;
    }
  }
  return real_.fork();
}

int FaultHost::execve(const char* path, char* const argv[], char* const envp[]) {
  // In the child: the lock may have been taken by a thread that is not
  // there, so the value is read without it (it was set before the fork).
  if (exec_err_) {
    errno = exec_err_;
    return -1;
  }
  return real_.execve(path, argv, envp);
}

}  // namespace testutil
