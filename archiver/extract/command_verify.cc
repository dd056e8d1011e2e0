// "t": decodes every member and checks its size and CRC. Failures are named
// on standard error; a summary line goes to standard output.
#include <cstdio>
#include <string>

#include "archiver/extract/archive_select.h"
#include "archiver/commands.h"
#include "lzh/member_decode.h"
#include "archiver/messages.h"
#include "archiver/progress.h"
#include "platform/console.h"

int command_verify(const LhaSwitches& o) {
  std::unique_ptr<ArchiveReader> r = open_named_archive(o.archive);
  if (!r) return kExitFailed;
  MemberSelection sel(o.names);
  Progress progress(RunKind::kTest, false);
  int failed = 0;  // members only
  bool other_trouble = false;
  unsigned long long tested = 0;
  MemberHeader h;
  WalkStep step;
  while ((step = next_wanted_member(*r, sel, o.archive, &h)) == WalkStep::kMember) {
    ++tested;
    if (is_symlink_member(h) && link_lacks_target(h)) {
      // x refuses it: a test that passed it would promise a restore.
      ++failed;
      report(Msg::kLinkNoTarget, h.path);
      continue;
    }
    std::unique_ptr<ByteSource> data = r->packed_data();
    NullSink sink;
    DecodeOutcome d = decode_member(h, *data, sink);
    if (d == DecodeOutcome::kOk) {
      const bool folder = is_directory_method(h.method) && !is_symlink_member(h);
      progress.member(h.path, h.original_size, h.packed_size, h.method.c_str(),
                      folder ? Progress::Counted::kFolder : Progress::Counted::kFile);
      continue;
    }
    ++failed;
    report_decode_failure(h, d);
  }
  // What is no archive gets no summary of members.
  if (r->members_read() == 0) return kExitFailed;
  if (step == WalkStep::kBroken) {
    other_trouble = true;
  } else if (!check_archive_end(*r, o.archive, true)) {
    other_trouble = true;
  }
  if (sel.report_unused() > 0) other_trouble = true;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%llu member(s) tested, %d failed\n", tested, failed);
  out_write(buf);
  console_flush(ConsoleStream::kOut);
  if (failed > 0) {
    report(Msg::kMembersFailed, o.archive, std::to_string(failed));
  }
  progress.summary(static_cast<uint64_t>(failed));
  return failed > 0 || other_trouble ? kExitSomeFailed : kExitOk;
}
