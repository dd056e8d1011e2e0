// "l": one line per member with sizes, ratio, local date and time, method,
// CRC and the name (the exact host name when the archive carries one); a
// total line at the end.
#include <cstdio>
#include <string>

#include "archiver/archive_select.h"
#include "archiver/commands.h"
#include "archiver/member_name.h"
#include "archiver/messages.h"
#include "archiver/progress.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

const char kRule[] = "------------ ------------ ------ ---------- -------- ----- ---- ------------\n";

std::string member_line(const MemberHeader& h) {
  LocalDateTime t = clock_unix_to_local(h.mtime);
  char buf[160];
  std::snprintf(buf, sizeof buf, "%12llu %12llu %s %04d-%02d-%02d %02d:%02d:%02d %s %04X ",
                static_cast<unsigned long long>(h.original_size), static_cast<unsigned long long>(h.packed_size),
                ratio_text(h.original_size, h.packed_size).c_str(), t.year, t.month, t.day, t.hour, t.minute,
                t.second, h.method.c_str(), h.crc);
  return buf;
}

// The exact host name when the archive carries one, else the stored name.
void write_name(const MemberHeader& h) {
  if (h.host_path.empty()) out_write(printable_name(h.path));
  else console_write_host(ConsoleStream::kOut, printable_name(h.host_path));
  out_write("\n");
}

}  // namespace

int command_list(const Options& o) {
  std::unique_ptr<ArchiveReader> r = open_named_archive(o.archive);
  if (!r) return kExitFailed;
  MemberSelection sel(o.names);
  MemberHeader h;
  WalkStep step = next_wanted_member(*r, sel, o.archive, &h);
  // What is no archive gets no listing at all, not an empty one.
  if (r->members_read() == 0) return kExitFailed;
  out_write("    Original       Packed  Ratio Date       Time     Meth. CRC  Name\n");
  out_write(kRule);
  uint64_t total_orig = 0, total_packed = 0, count = 0;
  int status = kExitOk;
  for (; step == WalkStep::kMember; step = next_wanted_member(*r, sel, o.archive, &h)) {
    out_write(member_line(h));
    write_name(h);
    total_orig += h.original_size;
    total_packed += h.packed_size;
    ++count;
  }
  if (step == WalkStep::kBroken) status = kExitSomeFailed;
  out_write(kRule);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%12llu %12llu %s %llu member(s)\n", static_cast<unsigned long long>(total_orig),
                static_cast<unsigned long long>(total_packed), ratio_text(total_orig, total_packed).c_str(),
                static_cast<unsigned long long>(count));
  out_write(buf);
  console_flush(ConsoleStream::kOut);
  if (step == WalkStep::kEnd && !check_archive_end(*r, o.archive, false)) status = kExitSomeFailed;
  if (sel.report_unused() > 0) status = kExitSomeFailed;
  return status;
}
