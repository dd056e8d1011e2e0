// "t": decodes every member and checks its size and CRC. Failures are named
// on standard error; a summary line goes to standard output.
#include <cstdio>
#include <string>

#include "archiver/archive_select.h"
#include "archiver/commands.h"
#include "archiver/member_data.h"
#include "archiver/messages.h"
#include "platform/console.h"

// Walks the headers itself and decodes each wanted member into a NullSink, so only the outcome is
// kept. A member that fails to decode raises `failed` and the walk goes on; a header that cannot
// be read counts as one failure and ends it.
int command_verify(const Options& o) {
  std::unique_ptr<ArchiveReader> r = open_named_archive(o.archive);
  if (!r) return kExitFailed;
  MemberSelection sel(o.names);
  int failed = 0;
  unsigned long long tested = 0;
  for (;;) {
    MemberHeader h;
    std::string why;
    HeaderStatus st = r->next(&h, &why);
    if (st == HeaderStatus::kEnd) break;
    if (st != HeaderStatus::kOk) {
      report(Msg::kArchiveBroken, o.archive, why.empty() ? "read error" : why);
      ++failed;
      break;
    }
    // This call also marks the names that match, which report_unused() relies on after the loop.
    if (!sel.wants(h.path)) continue;
    ++tested;
    std::unique_ptr<ByteSource> data = r->member_data();
    NullSink sink;
    DecodeOutcome d = decode_member(h, *data, sink);
    if (d == DecodeOutcome::kOk) continue;
    ++failed;
    if (d == DecodeOutcome::kCrcError) report(Msg::kMemberCrc, h.path);
    else if (d == DecodeOutcome::kUnknownMethod) report(Msg::kMemberMethod, h.path, h.method);
    else report(Msg::kMemberData, h.path, decode_outcome_text(d));
  }
  // A name that matched nothing counts as a failure though no member was tested: one such name
  // alone gives "0 member(s) tested, 1 failed" and kExitSomeFailed.
  failed += sel.report_unused();
  char buf[96];
  std::snprintf(buf, sizeof buf, "%llu member(s) tested, %d failed\n", tested, failed);
  out_write(buf);
  console_flush(ConsoleStream::kOut);
  if (failed > 0) {
    report(Msg::kMembersFailed, o.archive, std::to_string(failed));
    return kExitSomeFailed;
  }
  return kExitOk;
}
