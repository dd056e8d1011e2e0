// "x" (with paths) and "e" (file names only): extraction into the current
// directory or the DIR\ given. Nothing is written outside the target: names
// that carry a drive, a ".." or control characters are refused, and a
// leading '\' is dropped (with a warning). A symbolic link met on the way
// is refused; one at the last component is replaced, never written through.
// Each file is written beside its final name and renamed there only when its
// CRC is right. Symbolic link members are not extracted.
#include <string>
#include <utility>
#include <vector>

#include "archiver/archive_select.h"
#include "archiver/commands.h"
#include "archiver/member_data.h"
#include "archiver/member_name.h"
#include "archiver/messages.h"
#include "archiver/progress.h"
#include "platform/binary_file.h"
#include "platform/drives.h"

namespace {

std::string join_host(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool resolve_target(const Options& o, std::string* host) {
  std::string dos = o.target_dir;
  if (dos.empty()) {
    const char* cur = full_current_dir(0);
    if (!cur) return false;
    dos = cur;
  }
  if (!dos_to_host(dos, host)) return false;
  while (host->size() > 1 && host->back() == '/') host->pop_back();
  HostStat st;
  if (!host_stat(*host, &st)) {
    if (!host_make_dir(*host)) return false;
    return true;
  }
  return st.is_dir;
}

// Walks (and makes) the folders of `parts` below `base`. *dir gets the last.
bool make_dirs(const std::string& base, const std::vector<std::string>& parts, size_t count,
               const std::string& member, std::string* dir) {
  std::string cur = base;
  for (size_t i = 0; i < count; ++i) {
    cur = join_host(cur, parts[i]);
    HostStat st;
    if (host_lstat(cur, &st)) {
      if (st.is_symlink) {
        report(Msg::kMemberLinkInWay, member);
        return false;
      }
      if (!st.is_dir) {
        report(Msg::kMemberNotCreated, member, "a file is in the way");
        return false;
      }
      continue;
    }
    if (!host_make_dir(cur)) {
      report(Msg::kMemberNotCreated, member, "cannot make its directory");
      return false;
    }
  }
  *dir = cur;
  return true;
}

}  // namespace

int command_extract(const Options& o) {
  std::unique_ptr<ArchiveReader> r = open_named_archive(o.archive);
  if (!r) return kExitFailed;
  std::string target;
  if (!resolve_target(o, &target)) {
    report(Msg::kTargetMissing, o.target_dir.empty() ? "." : o.target_dir);
    return kExitFailed;
  }
  const bool flat = o.command == Command::kExtractFlat;
  MemberSelection sel(o.names);
  Progress progress(!o.no_progress);
  std::vector<std::pair<std::string, int64_t>> dir_times;
  int failed = 0;
  MemberHeader h;
  WalkStep step;
  while ((step = next_wanted_member(*r, sel, o.archive, &h)) == WalkStep::kMember) {
    if (is_symlink_member(h)) {
      report(Msg::kMemberSymlink, h.path);
      ++failed;
      continue;
    }
    const bool is_dir = is_directory_method(h.method);
    // Some writers add a nameless directory entry; there is nothing to make.
    if (is_dir && split_dos_path(h.path).empty()) continue;
    std::vector<std::string> stored;
    std::string why;
    bool rooted = false;
    if (!check_member_path(h.path, &stored, &why, &rooted)) {
      report(Msg::kMemberRefused, h.path, why);
      ++failed;
      continue;
    }
    if (rooted && !flat) report(Msg::kMemberRooted, h.path);
    if (flat && is_dir) continue;
    if (flat) stored.erase(stored.begin(), stored.end() - 1);
    std::vector<std::string> parts;
    for (const std::string& s : stored) parts.push_back(host_component(s));

    std::string dir;
    if (!make_dirs(target, parts, is_dir ? parts.size() : parts.size() - 1, h.path, &dir)) {
      ++failed;
      continue;
    }
    if (is_dir) {
      dir_times.emplace_back(dir, h.mtime);
      progress.member(h.path, 0, 0, h.method.c_str());
      continue;
    }
    std::string final_path = join_host(dir, parts.back());
    HostStat fst;
    if (host_lstat(final_path, &fst) && fst.is_dir) {
      report(Msg::kMemberNotCreated, h.path, "a directory is in the way");
      ++failed;
      continue;
    }
    std::unique_ptr<BinaryWriter> w = BinaryWriter::create_beside(final_path, /*unnamed=*/true);
    if (!w) {
      report(Msg::kMemberNotCreated, h.path, "cannot create a file there");
      ++failed;
      continue;
    }
    std::unique_ptr<ByteSource> data = r->member_data();
    FileSink sink(*w);
    DecodeOutcome d = decode_member(h, *data, sink);
    if (d != DecodeOutcome::kOk) {
      w->discard();
      report_decode_failure(h, d);
      ++failed;
      continue;
    }
    if (!w->set_mtime(h.mtime) || !w->commit(false)) {
      report(Msg::kMemberNotCreated, h.path, "cannot write it");
      ++failed;
      continue;
    }
    progress.member(h.path, h.original_size, h.packed_size, h.method.c_str());
  }
  if (step == WalkStep::kBroken) ++failed;
  // Folders last: writing files into them changed their times.
  for (auto it = dir_times.rbegin(); it != dir_times.rend(); ++it) host_set_mtime(it->first, it->second);
  failed += sel.report_unused();
  if (r->members_read() == 0) return kExitFailed;
  if (failed > 0) {
    report(Msg::kMembersFailed, o.archive, std::to_string(failed));
    return kExitSomeFailed;
  }
  return kExitOk;
}
