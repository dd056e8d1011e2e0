// The one door to the host, as leveldb's Env is: each program's core is
// handed a Host, and main() makes the real one (PosixHost, host_posix.h).
// Tests wrap it (tests/testutil/fault_host.h) to fail a write, fill the
// disk, act just before a rename, or fix the date, the environment and the
// CPU count. Nothing in the product reaches these through a global.
//
// Through the Host go: every byte written to a file (text files and the
// archive writer), the rename that puts a new file in place, today's date,
// the host environment as the programs read it, and the usable CPU count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

  // The local date.
  virtual LocalDate today() = 0;
  // A variable of the host environment; nullopt when it is not set.
  virtual std::optional<std::string> env_get(const char* name) = 0;
  // How many processors the process may run on; at least 1.
  virtual int usable_cpus() = 0;
};
