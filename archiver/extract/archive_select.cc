/*
 * Opens an archive by its DOS name, steps through the members chosen by name, and examines what
 * follows the end mark. A caller repeats next_wanted_member until it gives something other than
 * kMember, and turns to check_archive_end after kEnd. The MemberSelection passed along records
 * which names have matched, so report_unused is meaningful only once the walk is over.
 */
#include "archiver/extract/archive_select.h"

#include "lzh/member_name.h"
#include "archiver/messages.h"
#include "platform/files/binary_file.h"
#include "platform/console.h"
#include "platform/dosview/drives.h"

std::unique_ptr<ArchiveReader> open_named_archive(Host& host, const std::string& dos_name) {
  std::string path;
  HostStat st;
  if (!dos_to_host(dos_name, &path) || !host_stat(host, path, &st)) {
    report(Msg::kArchiveMissing, dos_name);
    return nullptr;
  }
  // A directory passes host_stat, so it is turned away here and reported as unreadable, not as
  // missing.
  std::unique_ptr<ArchiveReader> r = st.is_dir ? nullptr : ArchiveReader::open(host, path);
  if (!r) report(Msg::kArchiveUnreadable, dos_name);
  return r;
}

bool MemberSelection::wants(const std::string& stored_path) {
  if (names_.empty()) return true;
  bool any = false;
  // No early exit: each matching name must be marked, or a second name for the same member would
  // later be reported as unmatched.
  for (size_t i = 0; i < names_.size(); ++i) {
    if (member_matches(names_[i], stored_path)) {
      used_[i] = true;
      any = true;
    }
  }
  return any;
}

int MemberSelection::report_unused() {
  int n = 0;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!used_[i]) {
      report(Msg::kNoMatch, names_[i]);
      ++n;
    }
  }
  return n;
}

WalkStep next_wanted_member(ArchiveReader& r, MemberSelection& sel, const std::string& archive,
                            MemberHeader* h, std::string* broken_why) {
  for (;;) {
    // The reason and the header start empty each round, so nothing of a skipped member carries
    // over.
    std::string why;
    *h = MemberHeader();
    HeaderStatus st = r.next(h, &why);
    if (st == HeaderStatus::kEnd) return WalkStep::kEnd;
    if (st != HeaderStatus::kOk) {
      if (why.empty()) why = "read error";
      if (broken_why) {
        *broken_why = why;
        return WalkStep::kBroken;
      }
      console_flush(ConsoleStream::kOut);
      report(Msg::kArchiveDamaged, archive, why);
      return WalkStep::kBroken;
    }
    if (sel.wants(h->path)) return WalkStep::kMember;
  }
}

// Sets *m only when it returns text, so the caller must give it a starting value.
std::string hidden_after_end(ArchiveReader& r, Msg* m) {
  ArchiveReader::Trailing t = r.scan_after_end();
  if (t.read_error) {
    *m = Msg::kArchiveUnreadable;
    return "read error";
  }
  switch (t.kind) {
    case ArchiveReader::Trailing::kMembers:
      *m = Msg::kHiddenMembers;
      return std::to_string(t.at) + " (" + std::to_string(t.members) + " member header(s) found there)";
    case ArchiveReader::Trailing::kRemnant:
      *m = Msg::kHeaderAfterEnd;
      return std::to_string(t.at);
    case ArchiveReader::Trailing::kNothing:
      break;
  }
  return {};
}

bool check_archive_end(ArchiveReader& r, const std::string& archive, bool warn_junk) {
  console_flush(ConsoleStream::kOut);
  if (!r.saw_end_mark()) {
    // We always write the end mark; without it the file may have been cut
    // exactly between two members.
    report(Msg::kArchiveNoEndMark, archive);
    return false;
  }
  if (r.bytes_after_end() == 0) return true;
  Msg m = Msg::kBytesAfterEnd;
  std::string what = hidden_after_end(r, &m);
  if (!what.empty()) {
    // After a read error `what` holds no position, so the message gets an empty detail.
    report(m, archive, m == Msg::kArchiveUnreadable ? std::string() : what);
    return false;
  }
  if (warn_junk) report(Msg::kBytesAfterEnd, archive, std::to_string(r.bytes_after_end()));
  return true;
}
