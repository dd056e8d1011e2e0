// FaultHost: the calls on names below a folder, failed one kind at a time.
#include "tests/testutil/fault_host.h"

#include <errno.h>

namespace testutil {

void FaultHost::fail_nth(Call call, int nth, int err) {
  std::lock_guard<std::mutex> lock(mu_);
  CallFaults& f = call_faults_[static_cast<size_t>(call)];
  // An nth of 0 or an err of 0 both leave the countdown off. Faults set by fail_named stay as they
  // are.
  f.countdown = nth > 0 && err ? nth : 0;
  f.countdown_err = err;
}

void FaultHost::fail_named(Call call, const std::string& name, int err) {
  std::lock_guard<std::mutex> lock(mu_);
  CallFaults& f = call_faults_[static_cast<size_t>(call)];
  if (err) f.named[name] = err;
  else f.named.erase(name);
}

int FaultHost::calls(Call call) const {
  std::lock_guard<std::mutex> lock(mu_);
  return call_faults_[static_cast<size_t>(call)].calls;
}

// Hands the errno back as a value and leaves it to the caller to set. The call is counted before
// any fault is looked at, so refused calls show in calls() too.
int FaultHost::refused(Call call, const char* a, const char* b) {
  std::lock_guard<std::mutex> lock(mu_);
  CallFaults& f = call_faults_[static_cast<size_t>(call)];
  ++f.calls;
  // With nth 3, two calls take the count to 1 and the third returns countdown_err. This comes
  // before the names, so a call refused by name still uses up one of the count.
  if (f.countdown > 0 && --f.countdown == 0) return f.countdown_err;
  // When both names have a fault, the errno of `a` wins. Null names are skipped, which is how
  // futimens gets past this loop.
  for (const char* path : {a, b}) {
    if (!path || f.named.empty()) continue;
    auto it = f.named.find(last_name(path));
    if (it != f.named.end()) return it->second;
  }
  return 0;
}

namespace {

// -1 with `err` when the call was refused, else what the real call gives.
template <typename Real>
int unless_refused(int err, Real real) {
  // The caller's refused() has already returned here, so the mutex is free while the real call
  // runs.
  if (err) {
    errno = err;
    return -1;
  }
  return real();
}

}  // namespace

// Counts together with mkdirat: after one mkdirat, a mkdir is the second call of kMkdir.
int FaultHost::mkdir(const char* path, mode_t mode) {
  return unless_refused(refused(Call::kMkdir, path, nullptr), [&] { return real_.mkdir(path, mode); });
}

int FaultHost::unlink(const char* path) {
  return unless_refused(refused(Call::kUnlink, path, nullptr), [&] { return real_.unlink(path); });
}

int FaultHost::mkdirat(int dir_fd, const char* name, mode_t mode) {
  return unless_refused(refused(Call::kMkdir, name, nullptr), [&] { return real_.mkdirat(dir_fd, name, mode); });
}

int FaultHost::linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  return unless_refused(refused(Call::kLink, from, to),
                        [&] { return real_.linkat(from_dir, from, to_dir, to, flags); });
}

// The whole-path rename draws on the same count and names, but only that one runs the
// before_rename step.
int FaultHost::renameat(int from_dir, const char* from, int to_dir, const char* to) {
  return unless_refused(refused(Call::kRename, from, to), [&] { return real_.renameat(from_dir, from, to_dir, to); });
}

int FaultHost::unlinkat(int dir_fd, const char* name, int flags) {
  return unless_refused(refused(Call::kUnlink, name, nullptr), [&] { return real_.unlinkat(dir_fd, name, flags); });
}

// Only the new link's own name is matched; a fault named after the target does not strike.
int FaultHost::symlinkat(const char* target, int dir_fd, const char* name) {
  return unless_refused(refused(Call::kSymlink, name, nullptr), [&] { return real_.symlinkat(target, dir_fd, name); });
}

int FaultHost::mkfifoat(int dir_fd, const char* name, mode_t mode) {
  return unless_refused(refused(Call::kMkfifo, name, nullptr), [&] { return real_.mkfifoat(dir_fd, name, mode); });
}

int FaultHost::fchmodat(int dir_fd, const char* name, mode_t mode, int flags) {
  return unless_refused(refused(Call::kChmod, name, nullptr),
                        [&] { return real_.fchmodat(dir_fd, name, mode, flags); });
}

int FaultHost::utimensat(int dir_fd, const char* name, const struct timespec times[2], int flags) {
  return unless_refused(refused(Call::kUtimens, name, nullptr),
                        [&] { return real_.utimensat(dir_fd, name, times, flags); });
}

// Shares its countdown with utimensat, so either of them may be the nth call.
int FaultHost::futimens(int fd, const struct timespec times[2]) {
  return unless_refused(refused(Call::kUtimens, nullptr, nullptr), [&] { return real_.futimens(fd, times); });
}

}  // namespace testutil
