#include "platform/process/own_fd_table.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {
#ifdef SYS_close_range
constexpr long kCloseRange = SYS_close_range;
#else
constexpr long kCloseRange = 436;  // the same number on every Linux architecture
#endif
constexpr unsigned kCloseRangeUnshare = 1u << 1;
constexpr unsigned kFirstNotStd = 3;
}  // namespace

bool take_own_fd_table() {
  // One call unshares the table and closes, in the copy only, what the
  // other threads hold open: the copy keeps no archive or lock alive.
  return ::syscall(kCloseRange, kFirstNotStd, ~0u, kCloseRangeUnshare) == 0;
}
