#include "tests/testutil/fault_host.h"

#include <errno.h>

#include <algorithm>

namespace testutil {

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

void FaultHost::fix_date(LocalDate date) {
  std::lock_guard<std::mutex> lock(mu_);
  date_ = date;
}

void FaultHost::fix_env(const std::string& name, std::optional<std::string> value) {
  std::lock_guard<std::mutex> lock(mu_);
  env_[name] = std::move(value);
}

void FaultHost::fix_cpus(int count) {
  std::lock_guard<std::mutex> lock(mu_);
  cpus_ = count;
}

int FaultHost::writes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return writes_;
}

bool FaultHost::write(int fd, const void* data, size_t n, int64_t offset) {
  size_t fits = n;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++writes_;
    if (fail_countdown_ > 0 && --fail_countdown_ == 0) {
      errno = EIO;
      return false;
    }
    if (full_after_set_) {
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
    step = before_rename_;
  }
  if (step) step(from, to);
  return real_.rename(from, to);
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

int FaultHost::usable_cpus() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (cpus_ > 0) return cpus_;
  }
  return real_.usable_cpus();
}

}  // namespace testutil
