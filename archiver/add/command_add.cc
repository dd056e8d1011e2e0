// "a": add or replace files. The new archive is built beside the old one:
// old members that are not replaced are copied unchanged, replaced ones keep
// their place, new ones follow in the order given. Everything that can be
// taken is taken: a file that cannot be (missing, unreadable, a link that may
// not be followed, changed type, a name that cannot be stored, a folder that
// cannot be read) is named and left out, an old member of its name stays as
// it was, and the run ends with exit code 1. An old archive that cannot be
// read whole is never updated.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archiver/add/add_collector.h"
#include "lzh/archive_lock.h"
#include "archiver/add/add_inputs.h"
#include "lzh/archive_reader.h"
#include "archiver/extract/archive_select.h"
#include "lzh/archive_writer.h"
#include "archiver/commands.h"
#include "lzh/member_decode.h"
#include "lzh/member_name.h"
#include "archiver/messages.h"
#include "archiver/add/parallel_compress.h"
#include "archiver/progress.h"
#include "archiver/add/streaming_writer.h"
#include "platform/binary_file.h"
#include "platform/drives.h"
#include "platform/snapshot_input.h"

namespace {

constexpr const char* kStoredMethod = "-lh0-";

std::string host_dir_of(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// 16 bytes per old member: where it starts and its stored path (length
// first, in the arena). It ends where the next one starts, except for the
// few listed in odd_ends and the last.
struct OldMember {
  uint64_t from = 0;
  uint64_t path = 0;
};

struct OldArchive {
  std::unique_ptr<ArchiveReader> reader;
  std::deque<OldMember> members;
  std::vector<std::pair<size_t, uint64_t>> odd_ends;   // by member, ascending
  uint64_t last_end = 0;
  TextArena paths;

  void add(uint64_t from, uint64_t to, const std::string& path) {
    if (!members.empty() && prev_end != from) odd_ends.push_back({members.size() - 1, prev_end});
    uint16_t len = static_cast<uint16_t>(path.size() < UINT16_MAX ? path.size() : UINT16_MAX);
    char n[2] = {static_cast<char>(len & 0xFF), static_cast<char>(len >> 8)};
    members.push_back({from, paths.add(std::string_view(n, 2), std::string_view(path).substr(0, len))});
    prev_end = last_end = to;
  }
  uint64_t from(size_t m) const { return members[m].from; }
  uint64_t to(size_t m) const {
    if (m + 1 == members.size()) return last_end;
    auto it = std::lower_bound(odd_ends.begin(), odd_ends.end(), std::make_pair(m, uint64_t{0}));
    return it != odd_ends.end() && it->first == m ? it->second : members[m + 1].from;
  }
  std::string path(size_t m) const {
    const char* p = paths.at(members[m].path);
    size_t len = static_cast<uint8_t>(p[0]) | static_cast<size_t>(static_cast<uint8_t>(p[1])) << 8;
    return std::string(p + 2, len);
  }

 private:
  uint64_t prev_end = 0;
};

// Reads the whole old archive. False (with the reason named) when any part
// of it cannot be read: updating it would drop what follows.
bool scan_old(const std::string& dos, const std::string& host, OldArchive* old) {
  old->reader = ArchiveReader::open(host);
  if (!old->reader) {
    report(Msg::kArchiveUnreadable, dos);
    return false;
  }
  ArchiveReader& r = *old->reader;
  for (;;) {
    MemberHeader h;
    std::string why;
    HeaderStatus st = r.next(&h, &why);
    if (st == HeaderStatus::kEnd) break;
    if (st != HeaderStatus::kOk) {
      report(Msg::kArchiveBroken, dos, why.empty() ? "read error" : why);
      return false;
    }
    if (r.data_end() > r.file_size()) {
      report(Msg::kArchiveBroken, dos, "the last member's data is cut short");
      return false;
    }
    old->add(r.member_start(), r.data_end(), h.path);
  }
  if (!r.saw_end_mark()) {
    report(Msg::kNoEndMark, dos);
    return false;
  }
  if (r.bytes_after_end() > 0) {
    // Members behind a stray byte would be lost by the update.
    Msg m = Msg::kJunkDropped;
    std::string what = hidden_after_end(r, &m);
    if (!what.empty()) {
      report(m, dos, m == Msg::kArchiveUnreadable ? std::string() : what);
      return false;
    }
    report(Msg::kJunkDropped, dos, std::to_string(r.bytes_after_end()));
  }
  return true;
}

// Which input replaces each old member: the one of exactly its name, else
// one whose name differs only in case (as DOS matches names), the first
// such in input order. replaced_by[m] is the input number or kNoInput; used
// marks the inputs placed this way (the others follow the old members).
constexpr uint32_t kNoInput = UINT32_MAX;
void plan_replacements(const OldArchive& old, const InputStore& inputs, const HashIndex& by_key, bool store_dirs,
                       std::vector<uint32_t>* replaced_by, std::vector<bool>* used) {
  replaced_by->assign(old.members.size(), kNoInput);
  used->assign(inputs.size(), false);
  auto input_path = [&](size_t i) {
    StoredName n;
    std::string why;
    make_stored_name(inputs.dos(i), store_dirs, &n, &why);
    return n.path();
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t m = 0; m < old.members.size(); ++m) {
      if ((*replaced_by)[m] != kNoInput) continue;
      const std::string op = old.path(m);
      const std::string ci = name_key(op);
      const std::string exact = exact_key(op);
      uint32_t best = kNoInput;
      by_key.find(name_hash(ci), [&](uint32_t i) {
        if ((*used)[i] || (best != kNoInput && i > best)) return false;
        std::string p = input_path(i);
        if (name_key(p) != ci || (pass == 0 && exact_key(p) != exact)) return false;
        best = i;
        return false;
      });
      if (best == kNoInput) continue;
      (*used)[best] = true;
      (*replaced_by)[m] = best;
    }
  }
}

// The files to read, in member order.
class InputTasks : public TaskList {
 public:
  InputTasks(const InputStore& in, const Method* method, bool store_dirs)
      : in_(in), method_(method), store_dirs_(store_dirs) {}
  void push(uint32_t input) { order_.push_back(input); }
  bool full() const { return order_.full(); }
  size_t count() const override { return order_.size(); }
  CompressTask task(size_t i) const override { return {in_.host(order_[i]), method_, in_.size_hint(order_[i])}; }
  std::shared_ptr<const MemberInfo> describe(size_t i, const SnapshotInfo& info) const override {
    uint32_t in = order_[i];
    return std::make_shared<const MemberInfo>(
        member_info_for(in_.dos(in), in_.host(in), store_dirs_, info.mtime, info.st_mode));
  }
  uint64_t size_hint(size_t i) const override { return in_.size_hint(order_[i]); }

 private:
  const InputStore& in_;
  const Method* method_;
  bool store_dirs_;
  StableVector<uint32_t> order_;   // read by workers while it grows
};

// The message for a file that could not be read when its turn came.
Msg failure_message(const CompressResult& r) {
  switch (r.outcome) {
    case CompressResult::kIsDirectory: return Msg::kChangedType;
    case CompressResult::kReadError: return Msg::kFileReadError;
    default: break;
  }
  switch (r.open_status) {
    case SnapshotOpen::kMissing: return Msg::kFileMissing;
    case SnapshotOpen::kLinkRefused: return Msg::kLinkRefused;
    case SnapshotOpen::kLinkOnWay: return Msg::kLinkOnWay;
    case SnapshotOpen::kNotRegular: return Msg::kChangedType;
    default: return Msg::kFileUnreadable;
  }
}

// The new archive could not be written: a full disk names the file that
// filled it (the new archive beside the old one).
void report_write_failure(const ArchiveWriter& w, const std::string& archive) {
  if (w.out_of_room()) {
    report(Msg::kArchiveNoRoom, archive);
  } else {
    report(Msg::kArchiveNotWritten, archive, "write error");
  }
}

}  // namespace

int command_add(const Options& o) {
  std::string archive_host;
  if (!dos_to_host(o.archive, &archive_host)) {
    report(Msg::kArchiveNotWritten, o.archive, "no such drive or directory");
    return kExitFailed;
  }
  HostStat ast;
  bool exists = host_stat(archive_host, &ast);
  if (exists && ast.is_dir) {
    report(Msg::kArchiveNotWritten, o.archive, "it is a directory");
    return kExitFailed;
  }
  // One writer at a time, from before the old archive is read until the new
  // one is in place; what another writer left is looked at again under it.
  std::string lock_why;
  std::unique_ptr<ArchiveLock> lock = ArchiveLock::acquire(archive_host, &lock_why, [&] { report(Msg::kArchiveBusy, o.archive); });
  if (!lock) {
    report(Msg::kArchiveNotWritten, o.archive, lock_why);
    return kExitFailed;
  }
  exists = host_stat(archive_host, &ast);

  const Method* method = o.store_only ? nullptr : find_method(o.method);
  if (!o.store_only && !method) {
    report(Msg::kMemberMethod, o.archive, o.method);
    return kExitFailed;
  }

  OldArchive old;
  if (exists && !scan_old(o.archive, archive_host, &old)) {
    report(Msg::kArchiveUnchanged, o.archive);
    return kExitFailed;
  }

  // Paths are taken as they are read: a list of a million names is never
  // held twice. For a new archive the members follow the inputs in order,
  // so files are read, compressed and written while the list is still
  // being read; an update must know every input before the first member.
  // A walk of folders (-r) finishes first: the files the run itself makes
  // beside the archive must not be found by it.
  Collector c(o, archive_host);
  InputStore& inputs = c.inputs();
  InputTasks tasks(inputs, method, o.store_dirs);
  const bool streaming = !exists && !o.recurse;
  std::string archive_dir = host_dir_of(archive_host);
  std::unique_ptr<ArchiveWriter> w = ArchiveWriter::create(archive_host);
  if (!w) {
    report(Msg::kArchiveNotWritten, o.archive, "cannot create a file beside it");
    return kExitFailed;
  }
  // Only the running user's own archive keeps its mode: another user's
  // 0666 archive would hand them what this run stores (root's files too).
  if (exists && ast.uid == static_cast<uint32_t>(::geteuid())) {
    w->keep_mode(ast.mode);
  } else if (exists) {
    report(Msg::kArchiveModeReset, o.archive);
  }
  ParallelCompressor pc(tasks, compressor_threads(), archive_dir, kMemberMemoryCap, streaming);
  Progress progress(RunKind::kAdd, !o.no_progress, snapshot_bytes_read);
  int left_out = 0;
  int changed = 0;    // stored, but not as one consistent state
  size_t taken = 0;   // inputs stored in the new archive
  bool scratch_failed = false;

  auto member_info = [&](size_t input, int64_t mtime, uint32_t st_mode) {
    return member_info_for(inputs.dos(input), inputs.host(input), o.store_dirs, mtime, st_mode);
  };
  auto copy_old = [&](int64_t m) {
    if (m >= 0) w->copy_member(old.reader->file(), old.from(m), old.to(m));
  };
  auto put_folder = [&](uint32_t in) {
    MemberInfo mi = member_info(in, inputs.folder_mtime(in), inputs.folder_mode(in));
    if (!w->add_directory(mi)) return;
    ++taken;
    progress.member(mi.name.path(), 0, 0, "-lhd-");
  };
  // Writes file input `in` from its result; false when it is left out
  // (named). A failure that stops the run sets scratch_failed or leaves
  // the writer failed.
  auto stored = [&](uint32_t in, const MemberInfo& mi, const CompressResult& r, const char* how) {
    ++taken;
    progress.member(mi.name.path(), r.codec.in_bytes, r.data->size(), how);
    if (r.changed) {
      // Stored as it was up to its size at open, like tar; the run still
      // says it is not a clean copy.
      report(Msg::kFileChangedStored, inputs.dos(in), std::to_string(r.codec.in_bytes));
      ++changed;
    }
  };
  auto put_file = [&](uint32_t in, CompressResult& r, const MemberInfo* streamed) {
    if (streamed) {
      // Its data is already in the archive after a placeholder header.
      bool direct = r.data && r.data->attached();
      if (direct && r.outcome == CompressResult::kCompressed) {
        if (w->end_streamed(r.codec, r.data->size()) == AddOutcome::kOk) stored(in, *streamed, r, o.method);
        return true;
      }
      // A failed output here is a failed archive write, not a scratch file.
      bool write_failed = direct && r.outcome == CompressResult::kScratchError;
      w->cancel_streamed(write_failed);
      if (write_failed) return true;
    }
    if (r.outcome == CompressResult::kScratchError) {
      scratch_failed = true;
      return true;
    }
    if (r.outcome != CompressResult::kCompressed && r.outcome != CompressResult::kStored) {
      report(failure_message(r), inputs.dos(in));
      return false;
    }
    const MemberInfo mi = r.member ? *r.member : member_info(in, r.info.mtime, r.info.st_mode);
    const char* how = r.outcome == CompressResult::kCompressed ? o.method : kStoredMethod;
    AddOutcome added = w->add_compressed(mi, how, r.codec, r.data->size(),
                                         [&](BinaryWriter& out) { return r.data->drain_to(out); });
    if (added == AddOutcome::kTooLarge) {
      report(Msg::kTooLarge, inputs.dos(in));
      return false;
    }
    if (added == AddOutcome::kOk) stored(in, mi, r, how);
    return true;
  };
  auto put = [&](uint32_t in) {
    if (inputs.is_folder(in)) {
      put_folder(in);
      return true;
    }
    bool streamed = false;
    MemberInfo mi;
    auto direct = [&](const SnapshotInfo& info) -> BinaryWriter* {
      BinaryWriter* out = nullptr;
      if (info.is_dir || !method) return nullptr;
      mi = member_info(in, info.mtime, info.st_mode);
      streamed = w->begin_streamed(mi, o.method, info.size, &out);
      return streamed ? out : nullptr;
    };
    CompressResult r = pc.take_next(direct);
    return put_file(in, r, streamed ? &mi : nullptr);
  };
  auto stopped = [&] { return w->failed() || scratch_failed; };

  // Streaming: a writer thread puts the inputs in order as their results
  // come in, while this one goes on reading the list. The writer alone
  // touches the archive, the progress and the counts above until joined.
  constexpr size_t kHandOver = 256;
  size_t handed = 0;
  std::atomic<bool> abandoned{false};  // the run failed while listing
  StreamingWriter writer(
      [&](uint32_t in) {
        if (abandoned) return false;
        if (!put(in)) ++left_out;
        return !stopped();
      },
      pc.has_workers());
  // Every task handed over, then the writer joined: also on an early return,
  // before the pool and the archive it writes to are gone.
  auto end_streaming = [&] {
    if (!streaming) return;
    pc.no_more_tasks();
    writer.finish();
  };
  struct Finally {
    std::function<void()> f;
    ~Finally() { f(); }
  } join_writer{[&] {
    abandoned = true;
    end_streaming();
  }};
  if (streaming) {
    c.on_take = [&](uint32_t in) {
      progress.add_to_do(1, inputs.size_hint(in));
      if (!inputs.is_folder(in)) {
        tasks.push(in);
        if (tasks.count() - handed >= kHandOver) {
          pc.more_tasks();
          handed = tasks.count();
        }
      }
      writer.listed(in + 1);
    };
  }
  for (const std::string& rf : o.response_files) {
    if (!read_response(rf, [&](const std::string& p) { c.add(p, nullptr, 0); })) {
      if (exists) report(Msg::kArchiveUnchanged, o.archive);
      return kExitFailed;
    }
  }
  for (const std::string& p : o.names) c.add(p, nullptr, 0);
  c.on_take = nullptr;
  end_streaming();
  left_out += c.failures();

  auto finish_left_out = [&]() {
    if (left_out > 0) report(Msg::kFilesLeftOut, o.archive, std::to_string(left_out));
    progress.summary(static_cast<uint64_t>(left_out));
    return left_out + changed > 0 ? kExitSomeFailed : kExitOk;
  };
  if (inputs.size() == 0) {
    if (left_out > 0) {
      report(exists ? Msg::kArchiveUnchanged : Msg::kNothingTaken, o.archive);
    } else if (!exists) {
      report(Msg::kNothingToAdd, o.archive);
    }
    return finish_left_out();
  }

  if (!streaming) {
    // The member order: old members in place (replaced where a new input
    // has the same name), then the other inputs in the order given.
    std::vector<uint32_t> replaced_by;
    std::vector<bool> used;
    plan_replacements(old, inputs, c.by_key(), o.store_dirs, &replaced_by, &used);
    for (size_t i = 0; i < inputs.size(); ++i) progress.add_to_do(1, inputs.size_hint(i));
    for (uint32_t in : replaced_by) {
      if (in != kNoInput && !inputs.is_folder(in)) tasks.push(in);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (!used[i] && !inputs.is_folder(i)) tasks.push(static_cast<uint32_t>(i));
    }
    pc.no_more_tasks();
    for (size_t m = 0; m < old.members.size() && !stopped(); ++m) {
      if (replaced_by[m] == kNoInput) {
        copy_old(static_cast<int64_t>(m));
      } else if (!put(replaced_by[m])) {
        // Left out: the old member stays as it was.
        ++left_out;
        copy_old(static_cast<int64_t>(m));
      }
    }
    for (size_t i = 0; i < inputs.size() && !stopped(); ++i) {
      if (!used[i] && !put(static_cast<uint32_t>(i))) ++left_out;
    }
  }

  if (scratch_failed) {
    std::string shown;
    if (!host_to_dos(archive_dir, &shown)) shown = archive_dir;
    report(Msg::kScratchNoRoom, o.archive, shown);
    if (exists) report(Msg::kArchiveUnchanged, o.archive);
    return kExitFailed;
  }
  if (w->failed()) {
    report_write_failure(*w, o.archive);
    if (exists) report(Msg::kArchiveUnchanged, o.archive);
    return kExitFailed;
  }
  if (taken == 0) {
    // Nothing new: the old archive stays exactly as it was, and no empty
    // archive is made.
    report(exists ? Msg::kArchiveUnchanged : Msg::kNothingTaken, o.archive);
    return finish_left_out();
  }
  if (!w->finish()) {
    report_write_failure(*w, o.archive);
    if (exists) report(Msg::kArchiveUnchanged, o.archive);
    return kExitFailed;
  }
  return finish_left_out();
}
