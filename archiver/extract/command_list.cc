// "l": one line per member with sizes, ratio, local date and time, method,
// CRC and the name in one form for every member, as it is on this host: the
// exact host name when the archive carries one, else the stored name
// converted as "x" converts it, '/' between folders. With -v the stored DOS
// name follows it. A total line at the end.
#include <cstdio>
#include <string>

#include "archiver/extract/archive_select.h"
#include "archiver/commands.h"
#include "lzh/member_name.h"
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

const char kHeader[] = "    Original       Packed  Ratio Date       Time     Meth. CRC  Name (as on this host, '/' between folders)";
const char kDosColumn[] = "  (DOS: name as stored)";
const char kDosBefore[] = "  (DOS: ";

// The name as "x" makes it here, UTF-8 and '/' between components; a stored
// name that began at the root keeps its leading '/'.
std::string host_form(const MemberHeader& h) {
  if (!h.host_path.empty()) return h.host_path;
  std::string out;
  const bool rooted = !h.path.empty() && (h.path[0] == '\\' || h.path[0] == '/');
  for (const std::string& part : split_dos_path(h.path)) {
    if (!out.empty() || rooted) out.push_back('/');
    out += host_component(part);
  }
  return out;
}

void write_name(const MemberHeader& h, bool with_dos) {
  console_write_host(ConsoleStream::kOut, printable_name(host_form(h)));
  if (with_dos) {
    out_write(kDosBefore);
    out_write(printable_name(h.path));
    out_write(")");
  }
  out_write("\n");
}

}  // namespace

int command_list(Host& host, const LhaSwitches& o) {
  std::unique_ptr<ArchiveReader> r = open_named_archive(host, o.archive);
  if (!r) return kExitFailed;
  MemberSelection sel(o.names);
  MemberHeader h;
  WalkStep step = next_wanted_member(*r, sel, o.archive, &h);
  // What is no archive gets no listing at all, not an empty one.
  if (r->members_read() == 0) return kExitFailed;
  out_write(std::string(kHeader) + (o.show_dos_names ? kDosColumn : "") + "\n");
  out_write(kRule);
  uint64_t total_orig = 0, total_packed = 0, count = 0;
  int status = kExitOk;
  for (; step == WalkStep::kMember; step = next_wanted_member(*r, sel, o.archive, &h)) {
    out_write(member_line(h));
    write_name(h, o.show_dos_names);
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
