// A Host for tests: the real POSIX host, except for the faults and fixed
// values asked for. Safe to share between threads. A FaultHost that goes
// away tells the drive map and the console, which may still hold it, to
// ask the real host again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/forwarding_host.h"
#include "platform/host.h"
#include "platform/host_posix.h"

namespace testutil {

class FaultHost : public ForwardingHost {
 public:
  using RenameStep = std::function<void(const std::string& from, const std::string& to)>;
  // The calls on names that can be failed one kind at a time: mkdir and
  // mkdirat; linkat; rename and renameat; unlink and unlinkat; symlinkat;
  // mkfifoat; fchmodat; utimensat and futimens.
  enum class Call { kMkdir, kLink, kRename, kUnlink, kSymlink, kMkfifo, kChmod, kUtimens };

  FaultHost() : ForwardingHost(real_) {}
  ~FaultHost() override;

  // The `nth` write from now (1: the next one) fails with EIO, once; 0
  // turns it off.
  void fail_write(int nth);
  // After `bytes` more bytes the disk is full: the write that crosses the
  // line writes what fits, then it and every later one fail with ENOSPC.
  void fill_disk_after(uint64_t bytes);
  // Runs `step` just before every rename of a whole path (Host::rename,
  // where a kill would leave the named temporary file); an empty step turns
  // it off.
  void before_rename(RenameStep step);
  // Every open of a path whose last name is `name` (open, openat, openat2;
  // for openat2 any folder of the path too) fails with `err`; 0 turns it off.
  void fail_open(const std::string& name, int err);
  // A folder whose last name is `name`: its first read gives what it gives,
  // every later read fails with `err` (a read error midway); 0 turns it off.
  void fail_folder_read(const std::string& name, int err);
  // openat2 fails with ENOSYS (no), as on a kernel without it, or works (yes).
  void have_openat2(bool yes);
  // Every lock (flock) fails with `err`; 0 turns it off.
  void fail_lock(int err);
  // Starting a program fails: fork with `err` (fork_err), or the program
  // itself cannot be run (exec_err, as execve says in the child); 0: no fault.
  void fail_start(int fork_err, int exec_err);
  void fix_date(LocalDate date);
  // The environment as the programs read it and as the programs started
  // get it: `value`, or unset with nullopt; names not fixed come from the
  // real environment.
  void fix_env(const std::string& name, std::optional<std::string> value);
  // The working folder as getcwd tells it (the drive map starts there).
  void fix_cwd(const std::string& host_path);
  // Whether descriptor `fd` reads as a terminal.
  void fix_terminal(int fd, bool terminal);
  void fix_cpus(int count);
  // The `nth` call of `call` from now (1: the next one) fails with `err`,
  // once; 0 turns it off.
  void fail_nth(Call call, int nth, int err);
  // Every call of `call` on a name whose last part is `name` (either name
  // of a link or a rename) fails with `err`; 0 turns it off. futimens has
  // no name and fails only as the nth.
  void fail_named(Call call, const std::string& name, int err);
  // Calls of `call` so far, failed ones too.
  int calls(Call call) const;

  // Writes that reached the real host (or were failed), so far.
  int writes() const;
  // Folder reads (read_folder calls) so far.
  int folder_reads() const;

  bool write(int fd, const void* data, size_t n, int64_t offset) override;
  bool rename(const std::string& from, const std::string& to) override;
  int mkdir(const char* path, mode_t mode) override;
  int unlink(const char* path) override;
  int mkdirat(int dir_fd, const char* name, mode_t mode) override;
  int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) override;
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override;
  int unlinkat(int dir_fd, const char* name, int flags) override;
  int symlinkat(const char* target, int dir_fd, const char* name) override;
  int mkfifoat(int dir_fd, const char* name, mode_t mode) override;
  int fchmodat(int dir_fd, const char* name, mode_t mode, int flags) override;
  int utimensat(int dir_fd, const char* name, const struct timespec times[2], int flags) override;
  int futimens(int fd, const struct timespec times[2]) override;
  int open(const char* path, int flags, mode_t mode) override;
  int openat(int dir_fd, const char* name, int flags, mode_t mode) override;
  int openat2(int dir_fd, const char* path, const void* how, size_t size) override;
  long read_folder(int fd, void* buf, size_t size) override;
  int flock(int fd, int operation) override;
  bool isatty(int fd) override;
  std::string getcwd() override;
  LocalDate today() override;
  std::optional<std::string> env_get(const char* name) override;
  std::vector<std::string> environment() override;
  int usable_cpus() override;
  pid_t fork() override;
  int execve(const char* path, char* const argv[], char* const envp[]) override;

 private:
  // What an open of `name` (the last name of the path) returned as `fd`.
  int opened(const std::string& name, int fd);
  int refused_open(const std::string& name);
  // The errno a call of `call` on names `a` and `b` (either may be null)
  // fails with, or 0; counts the call.
  int refused(Call call, const char* a, const char* b);
  static std::string last_name(const char* path);

  struct CallFaults {
    int calls = 0;
    int countdown = 0;
    int countdown_err = 0;
    std::map<std::string, int> named;
  };
  static constexpr size_t kCallKinds = static_cast<size_t>(Call::kUtimens) + 1;

  mutable std::mutex mu_;
  PosixHost real_;
  int fail_countdown_ = 0;
  int writes_ = 0;
  int folder_reads_ = 0;
  bool full_after_set_ = false;
  uint64_t room_ = 0;
  RenameStep before_rename_;
  std::map<std::string, int> open_faults_;
  std::string bad_folder_;
  int bad_folder_err_ = 0;
  std::map<int, int> bad_folder_fds_;  // descriptor: reads so far
  int lock_err_ = 0;
  bool no_openat2_ = false;
  int fork_err_ = 0;
  int exec_err_ = 0;
  std::optional<LocalDate> date_;
  std::map<std::string, std::optional<std::string>> env_;
  std::optional<std::string> cwd_;
  std::map<int, bool> terminal_;
  int cpus_ = 0;
  std::array<CallFaults, kCallKinds> call_faults_;
};

}  // namespace testutil
