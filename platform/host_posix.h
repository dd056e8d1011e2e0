// The real host: POSIX calls, the system clock, the process environment.
#pragma once

#include "platform/host.h"

class PosixHost : public Host {
 public:
  bool write(int fd, const void* data, size_t n, int64_t offset) override;
  bool rename(const std::string& from, const std::string& to) override;
  LocalDate today() override;
  std::optional<std::string> env_get(const char* name) override;
  int usable_cpus() override;
};
