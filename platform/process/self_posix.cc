/*
 * Reads the /proc/self/exe link and converts the host path to DOS form.
 */
#include "platform/process/self.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/dosview/drives.h"

bool program_own_path(Host& host, std::string* dos_path) {
  char buf[4096];
  ssize_t n = host.readlinkat(AT_FDCWD, "/proc/self/exe", buf, sizeof buf - 1);
  // readlinkat cuts a long path without an error, so a completely filled buffer (4095 bytes)
  // counts as failure.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf - 1) return false;
  return host_to_dos(std::string(buf, static_cast<size_t>(n)), dos_path);
}
