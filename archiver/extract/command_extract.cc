// "x" (with paths) and "e" (file names only): extraction into the current
// directory or the DIR\ given. Nothing is written outside the target: names
// that carry a drive, a ".." or control characters are refused, and a
// leading '\' is dropped (with a warning). Folders are walked from the
// target's descriptor without following links, so a symbolic link met on
// the way is refused, even one planted while we run; one at the last
// component is replaced, never written through. A file gets its name only
// when its CRC is right. Symbolic link members are not extracted. Exact
// host names are restored when the archive carries them, and stored Unix
// permissions (never setuid, setgid or sticky).
// Files are decoded and made on a few threads (pooled_files.h); this file
// is the member walk, which keeps the tree and the messages in member order.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archiver/extract/archive_select.h"
#include "archiver/extract/extract_step.h"
#include "archiver/extract/pooled_files.h"
#include "archiver/commands.h"
#include "lzh/member_decode.h"
#include "archiver/extract/member_feed.h"
#include "lzh/member_name.h"
#include "archiver/messages.h"
#include "archiver/progress.h"
#include "platform/files/binary_file.h"
#include "platform/console.h"
#include "platform/dosview/drives.h"
#include "platform/files/extract_dir.h"

namespace {

bool resolve_target(Host& h, const LhaSwitches& o, std::string* host) {
  std::string dos = o.target_dir;
  if (dos.empty()) {
    const char* cur = full_current_dir(0);
    if (!cur) return false;
    dos = cur;
  }
  if (!dos_to_host(dos, host)) return false;
  while (host->size() > 1 && host->back() == '/') host->pop_back();
  HostStat st;
  if (!host_stat(h, *host, &st)) {
    if (!host_make_dir(h, *host)) return false;
    return true;
  }
  return st.is_dir;
}

// The host components a member lands at: the exact host path when the
// archive carries one, else the stored name converted.
bool member_parts(const MemberHeader& h, std::vector<std::string>* parts, std::string* why, bool* rooted) {
  if (!h.host_path.empty()) return check_host_path(h.host_path, parts, why, rooted);
  std::vector<std::string> stored;
  if (!check_member_path(h.path, &stored, why, rooted)) return false;
  parts->clear();
  for (const std::string& s : stored) parts->push_back(host_component(s));
  return true;
}

constexpr uint32_t kUnixTypeBits = 0170000, kUnixFifo = 0010000;

bool is_fifo_member(const MemberHeader& h) {
  return h.has_unix_mode && (h.unix_mode & kUnixTypeBits) == kUnixFifo && h.original_size == 0;
}

// A symbolic link or a FIFO, made as what it is. A link is never followed:
// a later member below its name meets it on the way and is refused.
bool make_special_member(ExtractRoot& root, const MemberHeader& stored, bool flat) {
  MemberHeader h = stored;
  std::string target;
  const bool link = is_symlink_member(stored);
  if (link && !split_link_member(stored, &h, &target)) {
    report(Msg::kMemberNoTarget, stored.path);
    return false;
  }
  std::vector<std::string> parts;
  std::string why;
  bool rooted = false;
  if (!member_parts(h, &parts, &why, &rooted) || parts.empty()) {
    report(Msg::kMemberRefused, stored.path, why);
    return false;
  }
  if (rooted && !flat) report(Msg::kMemberRooted, stored.path);
  if (flat) parts.erase(parts.begin(), parts.end() - 1);
  ExtractStatus st = root.enter(parts, parts.size() - 1);
  if (st == ExtractStatus::kOk) {
    const uint32_t perms = h.has_unix_mode ? restored_permissions(h.unix_mode) : 0644;
    st = root.make_special(parts.back(), target, h.mtime, perms);
  }
  if (st != ExtractStatus::kOk) {
    report_extract_status(st, stored.path);
    return false;
  }
  return true;
}

}  // namespace

int command_extract(Host& host, const LhaSwitches& o) {
  std::unique_ptr<ArchiveReader> r = open_named_archive(host, o.archive);
  if (!r) return kExitFailed;
  std::string target;
  std::unique_ptr<ExtractRoot> root;
  if (resolve_target(host, o, &target)) root = ExtractRoot::open(host, target);
  if (!root) {
    report(Msg::kTargetMissing, o.target_dir.empty() ? "." : o.target_dir);
    return kExitFailed;
  }
  const bool flat = o.command == Command::kExtractFlat;
  MemberSelection sel(o.names);
  Progress progress(RunKind::kExtract, !o.no_progress);
  if (o.names.empty()) progress.count_archive(host, o.archive, !flat);
  int failed = 0;
  WalkStep step = WalkStep::kEnd;
  std::string broken_why;
  std::vector<std::string> parts;
  // Loaded file members are decoded and made on the pool; anything else
  // first takes back every pooled job whose effects could meet its own, so
  // the tree and the messages change in member order as if each member
  // were made in turn.
  PooledFiles files(host, progress);
  MemberFeed feed(*r, sel, o.archive, files.enabled() ? FeedMode::kLoad : FeedMode::kDecode);
  FedMember fed;
  while (feed.next(&fed, &step, &broken_why)) {
    const MemberHeader& h = fed.h;
    // The walk waits while an unread member is read here.
    struct Resume {
      MemberFeed& f;
      bool on;
      ~Resume() {
        if (on) f.resume();
      }
    } resume{feed, fed.streamed()};
    if (is_symlink_member(h) || is_fifo_member(h)) {
      files.finish();
      if (!make_special_member(*root, h, flat)) ++failed;
      else progress.member(h.path, 0, 0, h.method.c_str(), Progress::Counted::kFile);
      continue;
    }
    // Some DOS writers mark a folder by a stored -lh0- name ending in '\'.
    const bool is_dir =
        is_directory_method(h.method) || (h.method == "-lh0-" && ends_with_separator(h.path));
    // Some writers add a nameless directory entry; there is nothing to make.
    if (is_dir && split_dos_path(h.path).empty() && h.host_path.empty()) continue;
    // A name read otherwise than stored is named, once.
    if (!h.name_note.empty()) {
      files.finish();
      report(Msg::kMemberNameChanged, h.path, h.name_note);
    }
    std::string why;
    bool rooted = false;
    if (!member_parts(h, &parts, &why, &rooted)) {
      files.finish();
      report(Msg::kMemberRefused, h.path, why);
      ++failed;
      continue;
    }
    if (rooted && !flat) {
      files.finish();
      report(Msg::kMemberRooted, h.path);
    }
    if (flat && is_dir) continue;
    if (flat) parts.erase(parts.begin(), parts.end() - 1);
    const uint32_t perms = h.has_unix_mode ? restored_permissions(h.unix_mode) : 0;

    const size_t folder_parts = is_dir ? parts.size() : parts.size() - 1;
    const bool pooled = files.enabled() && (is_dir || fed.loaded);
    if (pooled) {
      files.clear_way(parts, folder_parts);
    } else {
      files.finish();
    }
    ExtractStatus st = root->enter(parts, folder_parts);
    if (st != ExtractStatus::kOk) {
      files.finish();
      report_extract_status(st, h.path);
      ++failed;
      continue;
    }
    if (is_dir) {
      root->folder_meta(parts, h.mtime, h.has_unix_mode, perms);
      files.folder_made(h);
      continue;
    }
    if (pooled) {
      files.submit(*root, parts, folder_parts, h, std::move(fed.packed), perms);
      continue;
    }
    if (fed.decoded && fed.outcome != DecodeOutcome::kOk) {
      report_decode_failure(h, fed.outcome);
      ++failed;
      continue;
    }
    std::unique_ptr<ExtractFile> w = root->create(parts.back(), &st);
    if (!w) {
      report_extract_status(st, h.path);
      ++failed;
      continue;
    }
    DecodeOutcome d = fed.outcome;
    if (fed.decoded) {
      if (d == DecodeOutcome::kOk && !fed.data.empty() && !w->write(fed.data.data(), fed.data.size())) {
        d = DecodeOutcome::kWriteError;
      }
    } else {
      std::unique_ptr<ByteSource> data = r->packed_data();
      ExtractSink sink(*w);
      CountingSink counted(sink, progress);
      d = decode_member(h, *data, counted);
    }
    if (d != DecodeOutcome::kOk) {
      w.reset();
      report_decode_failure(h, d);
      ++failed;
      continue;
    }
    st = w->commit(h.mtime, h.has_unix_mode, perms);
    if (st != ExtractStatus::kOk) {
      report_extract_status(st, h.path);
      ++failed;
      continue;
    }
    progress.member(h.path, h.original_size, h.packed_size, h.method.c_str(), Progress::Counted::kFile);
  }
  files.finish();
  failed += files.failed();
  if (step == WalkStep::kBroken) {
    console_flush(ConsoleStream::kOut);
    report(Msg::kArchiveDamaged, o.archive, broken_why);
  }
  // Folders last: writing files into them changed their times.
  root->finish();
  if (r->members_read() == 0) return kExitFailed;
  const bool end_ok = step != WalkStep::kEnd || check_archive_end(*r, o.archive, false);
  failed += sel.report_unused();
  if (failed > 0) report(Msg::kMembersFailed, o.archive, std::to_string(failed));
  progress.summary(static_cast<uint64_t>(failed));
  return failed > 0 || step == WalkStep::kBroken || !end_ok ? kExitSomeFailed : kExitOk;
}
