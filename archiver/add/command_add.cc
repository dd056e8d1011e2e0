// "a": add or replace files. The new archive is built beside the old one:
// old members that are not replaced are copied unchanged, replaced ones keep
// their place, new ones follow in the order given. Everything that can be
// taken is taken: a file that cannot be (missing, unreadable, a link that may
// not be followed, changed type, a name that cannot be stored, a folder that
// cannot be read) is named and left out, an old member of its name stays as
// it was, and the run ends with exit code 1. An old archive that cannot be
// read whole is never updated.
// A little over 300 lines: AddRun's steps share one run's state.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archiver/add/add_failures.h"
#include "archiver/add/add_target.h"
#include "archiver/add/input_collector.h"
#include "archiver/add/input_store.h"
#include "archiver/add/input_tasks.h"
#include "archiver/add/later_free.h"
#include "archiver/add/old_archive.h"
#include "archiver/add/parallel_compress.h"
#include "archiver/add/streaming_writer.h"
#include "archiver/commands.h"
#include "archiver/messages.h"
#include "archiver/progress.h"
#include "lzh/archive_writer.h"
#include "platform/dosview/drives.h"
#include "platform/files/snapshot_input.h"
#include "platform/process/process_end.h"

namespace {

constexpr const char* kStoredMethod = "-lh0-";
// Threads looking at listed paths ahead of the listing one: two keep ahead
// of the writer on the smallest files; each more costs a heap of its own.
constexpr int kMaxLookThreads = 2;

// One `a` run on a locked archive. Paths are taken as they are read: a list
// of a million names is never held twice. For a new archive the members
// follow the inputs in order, so files are read, compressed and written
// while the list is still being read (streaming); an update must know every
// input before the first member. A walk of folders (-r) finishes first: the
// files the run itself makes beside the archive must not be found by it.
// Either way the tasks are handed to workers that are already there (made
// before any was known, an update's had none to do).
class AddRun {
 public:
  AddRun(Host& host, const LhaSwitches& o, AddTarget& t, ArchiveWriter& w)
      : host_(host),
        o_(o),
        t_(t),
        w_(w),
        c_(host, o, t.host),
        inputs_(c_.inputs()),
        tasks_(inputs_, t.method, o.store_dirs),
        streaming_(!t.exists && !o.recurse),
        archive_dir_(host_dir_of(t.host)),
        pc_(tasks_, compressor_threads(host), host, archive_dir_, kMemberMemoryCap, /*open_list=*/true),
        later_free_(pc_.has_workers()),
        progress_(RunKind::kAdd, !o.no_progress, snapshot_bytes_read) {}

  int run();
  // True when run() took every task it handed over: no thread of the run
  // is at work any more.
  bool drained() const { return drained_; }
  // Ends the progress line, as the end of the run would.
  void end_progress() { progress_.stop(); }

 private:
  MemberInfo member_info(size_t input, int64_t mtime, uint32_t st_mode) const {
    return member_info_for(inputs_.dos(input), inputs_.host(input), o_.store_dirs, mtime, st_mode);
  }
  void copy_old(size_t m) { w_.copy_member(t_.old.reader->file(), t_.old.from(m), t_.old.to(m)); }
  void put_folder(uint32_t in);
  void count_stored(uint32_t in, const MemberInfo& mi, const CompressResult& r, const char* how);
  bool put_file(uint32_t in, CompressResult& r, const MemberInfo* streamed);
  bool put(uint32_t in);
  bool stopped() const { return w_.failed() || scratch_failed_; }
  bool collect();
  void write_update();
  int finish_left_out();
  int end();

  Host& host_;
  const LhaSwitches& o_;
  AddTarget& t_;
  ArchiveWriter& w_;
  InputCollector c_;
  InputStore& inputs_;
  InputTasks tasks_;
  const bool streaming_;
  const std::string archive_dir_;
  ParallelCompressor pc_;
  LaterFree later_free_;
  Progress progress_;
  int left_out_ = 0;
  int changed_ = 0;     // stored, but not as one consistent state
  size_t taken_ = 0;    // inputs stored in the new archive
  bool scratch_failed_ = false;
  bool drained_ = false;
};

void AddRun::put_folder(uint32_t in) {
  MemberInfo mi = member_info(in, inputs_.folder_mtime(in), inputs_.folder_mode(in));
  if (!w_.add_directory(mi)) return;
  ++taken_;
  progress_.member(mi.name.path(), 0, 0, "-lhd-", Progress::Counted::kFolder);
}

void AddRun::count_stored(uint32_t in, const MemberInfo& mi, const CompressResult& r, const char* how) {
  ++taken_;
  progress_.member(mi.name.path(), r.codec.in_bytes, r.data->size(), how, Progress::Counted::kFile);
  if (r.changed) {
    // Stored as it was up to its size at open, like tar; the run still
    // says it is not a clean copy.
    report(Msg::kFileChangedStored, inputs_.dos(in), std::to_string(r.codec.in_bytes));
    ++changed_;
  }
}

// Writes file input `in` from its result; false when it is left out
// (named). A failure that stops the run sets scratch_failed_ or leaves the
// writer failed.
bool AddRun::put_file(uint32_t in, CompressResult& r, const MemberInfo* streamed) {
  if (streamed) {
    // Its data is already in the archive after a placeholder header.
    bool direct = r.data && r.data->attached();
    if (direct && r.outcome == CompressResult::kCompressed) {
      if (w_.end_streamed(r.codec, r.data->size()) == AddOutcome::kOk) count_stored(in, *streamed, r, o_.method);
      return true;
    }
    // A failed output here is a failed archive write, not a scratch file.
    bool write_failed = direct && r.outcome == CompressResult::kOutputError;
    w_.cancel_streamed(write_failed);
    if (write_failed) return true;
  }
  if (r.outcome == CompressResult::kOutputError) {
    scratch_failed_ = true;
    return true;
  }
  if (r.outcome == CompressResult::kOpenFailed && r.open_status == SnapshotOpen::kSocket) {
    report(Msg::kSocketSkipped, inputs_.dos(in));
    return true;
  }
  if (r.outcome == CompressResult::kNoData) {
    MemberInfo mi = member_info(in, r.info.mtime, r.info.st_mode);
    mi.link_target = r.info.link_target;
    if (!w_.add_special(mi)) return true;
    ++taken_;
    progress_.member(mi.name.path(), 0, 0, r.info.is_link ? "-lhd-" : kStoredMethod, Progress::Counted::kFile);
    return true;
  }
  if (r.outcome != CompressResult::kCompressed && r.outcome != CompressResult::kStored) {
    report(failure_message(r), inputs_.dos(in));
    return false;
  }
  MemberInfo made;
  if (!r.member) made = member_info(in, r.info.mtime, r.info.st_mode);
  const MemberInfo& mi = r.member ? *r.member : made;
  const char* how = r.outcome == CompressResult::kCompressed ? o_.method : kStoredMethod;
  AddOutcome added = w_.add_compressed(mi, how, r.codec, r.data->size(),
                                       [&](BinaryWriter& out) { return r.data->drain_to(out); });
  if (added == AddOutcome::kTooLarge) {
    report(Msg::kTooLarge, inputs_.dos(in));
    return false;
  }
  if (added == AddOutcome::kOk) count_stored(in, mi, r, how);
  return true;
}

// The next input, in member order; false when it is left out.
bool AddRun::put(uint32_t in) {
  if (inputs_.is_folder(in)) {
    put_folder(in);
    return true;
  }
  bool streamed = false;
  MemberInfo mi;
  auto direct = [&](const SnapshotInfo& info) -> BinaryWriter* {
    BinaryWriter* out = nullptr;
    if (info.is_dir || info.is_link || info.is_fifo || !t_.method) return nullptr;
    mi = member_info(in, info.mtime, info.st_mode);
    streamed = w_.begin_streamed(mi, o_.method, info.size, &out);
    return streamed ? out : nullptr;
  };
  CompressResult r = pc_.take_next(direct);
  const bool kept = put_file(in, r, streamed ? &mi : nullptr);
  later_free_.drop(std::move(r));
  return kept;
}

// Reads the names given. Streaming, a writer thread puts the inputs in
// order as their results come in, while this one goes on reading the list;
// the writer alone touches the archive, the progress and the counts until
// joined. False when a response file cannot be read.
bool AddRun::collect() {
  // Tasks are handed to the workers in groups of this many, the first
  // groups smaller so that every worker has a file soon after the start.
  constexpr size_t kHandOver = 256;
  constexpr size_t kFirstHandOver = 16;
  size_t handed = 0;
  size_t hand_over = kFirstHandOver;
  std::atomic<bool> abandoned{false};  // the run failed while listing
  StreamingWriter writer(
      [&](uint32_t in) {
        if (abandoned) return false;
        if (!put(in)) ++left_out_;
        return !stopped();
      },
      pc_.has_workers());
  // Every task handed over, then the writer joined: also on an early return,
  // before the pool and the archive it writes to are gone.
  auto end_streaming = [&] {
    if (!streaming_) return;
    pc_.no_more_tasks();
    writer.finish();
  };
  struct Finally {
    std::function<void()> f;
    ~Finally() { f(); }
  } join_writer{[&] {
    abandoned = true;
    end_streaming();
  }};
  if (streaming_) {
    c_.on_take = [&](uint32_t in) {
      progress_.add_to_do(1, inputs_.size_hint(in));
      if (!inputs_.is_folder(in)) {
        tasks_.push(in);
        if (tasks_.count() - handed >= hand_over) {
          pc_.more_tasks();
          handed = tasks_.count();
          hand_over = std::min(kHandOver, 2 * hand_over);
        }
      }
      writer.listed(in + 1);
    };
  }
  // The listing thread alone would hold the workers up on small files.
  if (pc_.has_workers()) c_.look_ahead(std::min(kMaxLookThreads, compressor_threads(host_) - 1));
  for (const std::string& rf : o_.response_files) {
    if (!c_.add_response(rf)) return false;
  }
  for (const std::string& p : o_.names) c_.add_typed(p);
  c_.flush();
  c_.on_take = nullptr;
  end_streaming();
  left_out_ += c_.failures();
  return true;
}

// The member order of an update: old members in place (replaced where a
// new input has the same name), then the other inputs in the order given.
void AddRun::write_update() {
  const OldArchive& old = t_.old;
  std::vector<uint32_t> replaced_by;
  std::vector<bool> used;
  plan_replacements(old, inputs_, c_.by_key(), o_.store_dirs, &replaced_by, &used);
  for (size_t i = 0; i < inputs_.size(); ++i) progress_.add_to_do(1, inputs_.size_hint(i));
  for (uint32_t in : replaced_by) {
    if (in != kNoInput && !inputs_.is_folder(in)) tasks_.push(in);
  }
  for (size_t i = 0; i < inputs_.size(); ++i) {
    if (!used[i] && !inputs_.is_folder(i)) tasks_.push(static_cast<uint32_t>(i));
  }
  pc_.no_more_tasks();
  for (size_t m = 0; m < old.members.size() && !stopped(); ++m) {
    if (replaced_by[m] == kNoInput) {
      copy_old(m);
    } else if (!put(replaced_by[m])) {
      // Left out: the old member stays as it was.
      ++left_out_;
      copy_old(m);
    }
  }
  for (size_t i = 0; i < inputs_.size() && !stopped(); ++i) {
    if (!used[i] && !put(static_cast<uint32_t>(i))) ++left_out_;
  }
}

int AddRun::finish_left_out() {
  if (left_out_ > 0) report(Msg::kFilesLeftOut, o_.archive, std::to_string(left_out_));
  progress_.summary(static_cast<uint64_t>(left_out_));
  return left_out_ + changed_ > 0 ? kExitSomeFailed : kExitOk;
}

// After the members: the archive put in place, or why not.
int AddRun::end() {
  if (scratch_failed_) {
    std::string shown;
    if (!host_to_dos(archive_dir_, &shown)) shown = archive_dir_;
    report(Msg::kScratchNoRoom, o_.archive, shown);
    if (t_.exists) report(Msg::kArchiveUnchanged, o_.archive);
    return kExitFailed;
  }
  if (w_.failed()) {
    report_write_failure(w_, o_.archive);
    if (t_.exists) report(Msg::kArchiveUnchanged, o_.archive);
    return kExitFailed;
  }
  if (taken_ == 0) {
    // Nothing new: the old archive stays exactly as it was, and no empty
    // archive is made.
    report(t_.exists ? Msg::kArchiveUnchanged : Msg::kNothingTaken, o_.archive);
    return finish_left_out();
  }
  if (!w_.finish()) {
    report_write_failure(w_, o_.archive);
    if (t_.exists) report(Msg::kArchiveUnchanged, o_.archive);
    return kExitFailed;
  }
  return finish_left_out();
}

int AddRun::run() {
  if (!collect()) {
    if (t_.exists) report(Msg::kArchiveUnchanged, o_.archive);
    return kExitFailed;
  }
  if (inputs_.size() == 0) {
    if (left_out_ > 0) {
      report(t_.exists ? Msg::kArchiveUnchanged : Msg::kNothingTaken, o_.archive);
    } else if (!t_.exists) {
      report(Msg::kNothingToAdd, o_.archive);
    }
    return finish_left_out();
  }
  if (!streaming_) write_update();
  drained_ = !stopped();
  return end();
}

}  // namespace

int command_add(Host& host, const LhaSwitches& o) {
  AddTarget t;
  if (!open_target(host, o, &t)) return kExitFailed;
  std::unique_ptr<ArchiveWriter> w = create_new_archive(host, o, t);
  if (!w) return kExitFailed;
  auto run = std::make_unique<AddRun>(host, o, t, *w);
  const int code = run->run();
  if (early_process_end_allowed() && run->drained()) {
    // What the run made is in place and said; the archive and its lock are
    // let go as they would be, the rest is left to the end of the process.
    run->end_progress();
    w.reset();
    t.lock.reset();
    (void)run.release();
    end_process_now(code);
  }
  return code;
}
