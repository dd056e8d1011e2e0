/*
 * Decides once, at construction, whether to show progress; after that each call formats, writes
 * and flushes one complete line, or returns before doing any work.
 */
#include "archiver/progress.h"

#include <cstdio>

#include "archiver/member_name.h"
#include "platform/console.h"

Progress::Progress(bool wanted) : enabled_(wanted && console_is_terminal(ConsoleStream::kOut)) {}

// Pads to five characters before the sign: 50 of 1000 gives "  5.0%". Packed data larger than the
// original goes above 100.
std::string ratio_text(uint64_t original, uint64_t packed) {
  char buf[32];
  double r = original == 0 ? 100.0 : 100.0 * static_cast<double>(packed) / static_cast<double>(original);
  std::snprintf(buf, sizeof buf, "%5.1f%%", r);
  return buf;
}

void Progress::member(const std::string& stored_path, uint64_t original, uint64_t packed, const char* method) {
  if (!enabled_) return;
  // The columns of the "l" listing, so both read alike.
  char nums[96];
  std::snprintf(nums, sizeof nums, "%12llu %12llu %s %s ", static_cast<unsigned long long>(original),
                static_cast<unsigned long long>(packed), ratio_text(original, packed).c_str(), method);
  // The name is joined on outside `nums`, so its 96 bytes never cut a long path.
  console_write(ConsoleStream::kOut, nums + printable_name(stored_path) + "\n");
  console_flush(ConsoleStream::kOut);
}
