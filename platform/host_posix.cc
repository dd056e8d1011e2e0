#include "platform/host_posix.h"

#include <errno.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include "platform/host_env.h"
#include "platform/process/cpus.h"

bool PosixHost::write(int fd, const void* data, size_t n, int64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = offset == kAtPosition ? ::write(fd, p, n) : ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    if (offset != kAtPosition) offset += w;
  }
  return true;
}

bool PosixHost::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

LocalDate PosixHost::today() {
  LocalDateTime t = clock_unix_to_local(static_cast<int64_t>(::time(nullptr)));
  return LocalDate{t.year, t.month, t.day};
}

std::optional<std::string> PosixHost::env_get(const char* name) { return host_env_get(name); }

int PosixHost::usable_cpus() { return ::usable_cpus(); }
