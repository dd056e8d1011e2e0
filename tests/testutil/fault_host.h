// A Host for tests: the real POSIX host, except for the faults and fixed
// values asked for. Safe to share between threads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/host_posix.h"

namespace testutil {

class FaultHost : public Host {
 public:
  using RenameStep = std::function<void(const std::string& from, const std::string& to)>;

  // The `nth` write from now (1: the next one) fails with EIO, once; 0
  // turns it off.
  void fail_write(int nth);
  // After `bytes` more bytes the disk is full: the write that crosses the
  // line writes what fits, then it and every later one fail with ENOSPC.
  void fill_disk_after(uint64_t bytes);
  // Runs `step` just before every rename (where a kill would leave the
  // named temporary file); an empty step turns it off.
  void before_rename(RenameStep step);
  void fix_date(LocalDate date);
  // The environment as the programs read it: `value`, or unset with
  // nullopt; names not fixed come from the real environment.
  void fix_env(const std::string& name, std::optional<std::string> value);
  void fix_cpus(int count);

  // Writes that reached the real host (or were failed), so far.
  int writes() const;

  bool write(int fd, const void* data, size_t n, int64_t offset) override;
  bool rename(const std::string& from, const std::string& to) override;
  LocalDate today() override;
  std::optional<std::string> env_get(const char* name) override;
  int usable_cpus() override;

 private:
  mutable std::mutex mu_;
  PosixHost real_;
  int fail_countdown_ = 0;
  int writes_ = 0;
  bool full_after_set_ = false;
  uint64_t room_ = 0;
  RenameStep before_rename_;
  std::optional<LocalDate> date_;
  std::map<std::string, std::optional<std::string>> env_;
  int cpus_ = 0;
};

}  // namespace testutil
