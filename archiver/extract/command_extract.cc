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
// One file at about 300 lines: the member walk and the helpers it alone uses.
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "archiver/extract/archive_select.h"
#include "archiver/extract/extract_pool.h"
#include "archiver/add/parallel_compress.h"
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

// The message for a failed folder or file step.
void report_status(ExtractStatus st, const std::string& member) {
  switch (st) {
    case ExtractStatus::kOk: break;
    case ExtractStatus::kLinkInWay: report(Msg::kMemberLinkInWay, member); break;
    case ExtractStatus::kFileInWay: report(Msg::kMemberNotCreated, member, "a file is in the way"); break;
    case ExtractStatus::kDirInWay: report(Msg::kMemberNotCreated, member, "a directory is in the way"); break;
    case ExtractStatus::kCannotMakeDir: report(Msg::kMemberNotCreated, member, "cannot make its directory"); break;
    case ExtractStatus::kCannotCreate: report(Msg::kMemberNotCreated, member, "cannot create a file there"); break;
    case ExtractStatus::kCannotWrite: report(Msg::kMemberNotCreated, member, "cannot write it"); break;
  }
}

class ExtractSink : public ByteSink {
 public:
  explicit ExtractSink(ExtractFile& f) : f_(f) {}
  bool put(const uint8_t* data, size_t n) override { return f_.write(data, n); }

 private:
  ExtractFile& f_;
};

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
    report_status(st, stored.path);
    return false;
  }
  return true;
}

constexpr int kExtractThreads = 8;
// Folders held open by jobs not taken back, under the descriptor limit.
constexpr size_t kMaxHeldFolders = 256;

// "/a/b/" for parts[0..count): the key of a folder, and with the name
// appended, of a file. Never empty, so no file is keyless.
std::string path_key(const std::vector<std::string>& parts, size_t count) {
  std::string key = "/";
  for (size_t i = 0; i < count; ++i) key.append(parts[i]).push_back('/');
  return key;
}

class BoundedVectorSink : public ByteSink {
 public:
  explicit BoundedVectorSink(std::vector<uint8_t>& v) : v_(v) {}
  bool put(const uint8_t* data, size_t n) override {
    if (v_.size() + n > kDecodeAheadLimit) return false;
    v_.insert(v_.end(), data, data + n);
    return true;
  }

 private:
  std::vector<uint8_t>& v_;
};

// One loaded file member, decoded and made as the one-thread walk does: a
// small one decoded first (a bad one makes no file), a large one decoded
// into its file.
struct ExtractJob : PoolJob {
  std::shared_ptr<ExtractFolder> folder;
  std::string name;
  MemberHeader h;
  LoadedData packed;
  uint32_t perms = 0;
  // Results: the first failure, if any.
  DecodeOutcome outcome = DecodeOutcome::kOk;
  ExtractStatus status = ExtractStatus::kOk;

  void run() override {
    LoadedSource src(packed);
    std::vector<uint8_t> data;
    const bool ahead = h.original_size <= kDecodeAheadLimit;
    if (ahead) {
      BoundedVectorSink sink(data);
      outcome = decode_member(h, src, sink);
    }
    if (outcome == DecodeOutcome::kOk) {
      std::unique_ptr<ExtractFile> f = ExtractFolder::create(folder, name, &status);
      if (f) {
        if (!ahead) {
          ExtractSink sink(*f);
          outcome = decode_member(h, src, sink);
        } else if (!data.empty() && !f->write(data.data(), data.size())) {
          outcome = DecodeOutcome::kWriteError;
        }
        if (outcome == DecodeOutcome::kOk) status = f->commit(h.mtime, h.has_unix_mode, perms);
      }
    }
    folder.reset();
    packed = LoadedData();
  }
};

// What waits to be said, in member order: a pooled file's outcome, or the
// line of a folder made while files before it were still in the pool.
struct Pending {
  MemberHeader h;
  bool job = false;
  std::string path;          // job: its path key
  bool new_folder = false;   // job: the first of a run in one folder
};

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
  const int pool_threads = std::min(compressor_threads(host), kExtractThreads);
  std::unique_ptr<ExtractPool> pool;
  if (pool_threads > 1) pool = std::make_unique<ExtractPool>(pool_threads);
  std::deque<Pending> pending;
  std::unordered_multiset<std::string> pending_paths;
  size_t held_folders = 0;
  const ExtractFolder* last_folder = nullptr;
  auto take_pooled = [&](bool wait) {
    if (pending.empty()) return false;
    Pending& p = pending.front();
    if (!p.job) {
      progress.member(p.h.path, 0, 0, p.h.method.c_str(), Progress::Counted::kFolder);
      pending.pop_front();
      return true;
    }
    std::unique_ptr<PoolJob> taken = pool->take(wait);
    if (!taken) return false;
    const ExtractJob& j = static_cast<const ExtractJob&>(*taken);
    if (j.outcome != DecodeOutcome::kOk) {
      report_decode_failure(p.h, j.outcome);
      ++failed;
    } else if (j.status != ExtractStatus::kOk) {
      report_status(j.status, p.h.path);
      ++failed;
    } else {
      progress.member(p.h.path, p.h.original_size, p.h.packed_size, p.h.method.c_str(), Progress::Counted::kFile);
    }
    pending_paths.erase(pending_paths.find(p.path));
    if (p.new_folder) --held_folders;
    pending.pop_front();
    return true;
  };
  auto finish_pooled = [&] {
    while (take_pooled(true)) {
    }
    last_folder = nullptr;
  };
  // Before folders parts[0..count) are entered (made): pooled files that
  // would take one of those names are made first.
  auto clear_way = [&](size_t count) {
    if (pending_paths.empty()) return;
    std::string key = "/";
    for (size_t i = 0; i < count; ++i) {
      key.append(parts[i]).push_back('/');
      if (pending_paths.count(key)) {
        finish_pooled();
        return;
      }
    }
  };
  MemberFeed feed(*r, sel, o.archive, pool ? FeedMode::kLoad : FeedMode::kDecode);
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
      finish_pooled();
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
      finish_pooled();
      report(Msg::kMemberNameChanged, h.path, h.name_note);
    }
    std::string why;
    bool rooted = false;
    if (!member_parts(h, &parts, &why, &rooted)) {
      finish_pooled();
      report(Msg::kMemberRefused, h.path, why);
      ++failed;
      continue;
    }
    if (rooted && !flat) {
      finish_pooled();
      report(Msg::kMemberRooted, h.path);
    }
    if (flat && is_dir) continue;
    if (flat) parts.erase(parts.begin(), parts.end() - 1);
    const uint32_t perms = h.has_unix_mode ? restored_permissions(h.unix_mode) : 0;

    const size_t folder_parts = is_dir ? parts.size() : parts.size() - 1;
    const bool pooled = pool && (is_dir || fed.loaded);
    if (pooled) {
      clear_way(folder_parts);
    } else {
      finish_pooled();
    }
    ExtractStatus st = root->enter(parts, folder_parts);
    if (st != ExtractStatus::kOk) {
      finish_pooled();
      report_status(st, h.path);
      ++failed;
      continue;
    }
    if (is_dir) {
      root->folder_meta(parts, h.mtime, h.has_unix_mode, perms);
      if (pending.empty()) {
        progress.member(h.path, 0, 0, h.method.c_str(), Progress::Counted::kFolder);
      } else {
        pending.push_back(Pending{h, false, {}, false});
      }
      continue;
    }
    if (pooled) {
      while (take_pooled(false)) {
      }
      while (!pool->has_room() || held_folders >= kMaxHeldFolders) take_pooled(true);
      auto job = std::make_unique<ExtractJob>();
      job->folder = root->current();
      job->name = parts.back();
      job->h = h;
      job->packed = std::move(fed.packed);
      job->perms = perms;
      job->bytes = job->packed.bytes.size();
      const bool new_folder = job->folder.get() != last_folder;
      last_folder = job->folder.get();
      if (new_folder) ++held_folders;
      std::string key = path_key(parts, folder_parts);
      std::string path = key + parts.back() + "/";
      pending_paths.insert(path);
      pending.push_back(Pending{h, true, std::move(path), new_folder});
      pool->submit(std::move(job), key);
      continue;
    }
    if (fed.decoded && fed.outcome != DecodeOutcome::kOk) {
      report_decode_failure(h, fed.outcome);
      ++failed;
      continue;
    }
    std::unique_ptr<ExtractFile> w = root->create(parts.back(), &st);
    if (!w) {
      report_status(st, h.path);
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
      report_status(st, h.path);
      ++failed;
      continue;
    }
    progress.member(h.path, h.original_size, h.packed_size, h.method.c_str(), Progress::Counted::kFile);
  }
  finish_pooled();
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
