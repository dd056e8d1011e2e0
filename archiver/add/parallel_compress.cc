// A little over 300 lines: the workers, the writer's side and the bounds
// share one lock's state.
#include "archiver/add/parallel_compress.h"

#include <algorithm>
#include <cstdlib>

#include "platform/process/own_fd_table.h"
#include "platform/process/page_release.h"
#include "archiver/add/twin_thread.h"
#include "codec/compress/chunk_pool.h"
#include "platform/process/cpus.h"
#include "platform/dosview/env.h"

namespace {
constexpr int kMaxThreads = 64;
// Workers run ahead of the writer while the finished results hold less
// than this in memory; the count bound only keeps the bookkeeping small.
// The results pile up while the writer waits for a large member, and then
// they were most of a run's peak (64 MiB let 18 MiB wait, spread over every
// worker's heap); below this the workers went idle and the corpus was slower.
constexpr size_t kMaxWaitingBytes = 8u << 20;
constexpr size_t kMaxAhead = 4096;
// Workers held back by those bounds are woken when the results have come
// down to a quarter below them, all at once: waking one for each result
// taken made the writer spend its time waking threads.
constexpr size_t kResumeAhead = kMaxAhead - kMaxAhead / 4;
// The writer takes the results that are ready in order, up to these, under
// one hold of the lock: one lock for each small file kept it queuing behind
// the workers. What it holds is no longer counted as waiting, hence the
// byte bound.
constexpr size_t kMaxBatch = 64;
constexpr size_t kMaxBatchBytes = 1u << 20;
constexpr size_t kResumeWaitingBytes = kMaxWaitingBytes - kMaxWaitingBytes / 4;
// Large files start first, wherever they stand, so that the last one to
// finish is not a big one begun late. Their output goes to scratch files
// beyond the memory cap; the count bound keeps the open files few.
constexpr uint64_t kBigTask = 1u << 20;
constexpr size_t kMaxBigAhead = 64;

// Chunked members started ahead of their turn, at most: each holds chunks
// of its own while it reads, and the shared pool keeps every thread busy
// with the chunks of a few.
constexpr size_t kMaxChunkedAhead = 2;

// Twins shared by all workers, at most (and no more than the workers).
// Beside the chunked members' readers this lets a few members of one to
// two chunks be coded at once, which keeps them from finishing last.
constexpr size_t kMaxTwins = 8;

// Buffers from this size up (the chunks of large members, the outputs held
// for them) go back to the system when freed. Otherwise glibc raises the
// bound as such buffers come and go, and each thread's arena keeps some of
// them cached: tens of MiB at many threads. Below it mapping costs more
// system time than it saves.
constexpr int kMmapThreshold = 1 << 20;
// Setting that bound also fixes the one for giving back the top of a heap.
// The coders' tables and the small files' bytes are kept apart from the
// heaps (coder_memory.h), so what comes and goes in them is the results and
// the small records around them. The tops of thirty-odd heaps, each kept
// up to a megabyte free, were a sixth of a run's memory; with these bounds
// and the tables kept apart the corpus took 4 to 6 MiB less, at the same
// speed.
constexpr int kTrimThreshold = 128 << 10;
constexpr int kKeptAtHeapTop = 16 << 10;

}  // namespace

ParallelCompressor::ParallelCompressor(const TaskList& tasks, int threads, Host& host, std::string scratch_dir,
                                       size_t memory_cap, bool open_list)
    : tasks_(tasks), count_(0), host_(host), scratch_dir_(std::move(scratch_dir)), memory_cap_(memory_cap), closed_(!open_list) {
  if (threads > kMaxThreads) threads = kMaxThreads;
  if (threads < 1) threads = 1;
  take_in_locked();
  done_.resize(kMaxAhead);
  int workers = threads;
  if (!open_list && workers > static_cast<int>(count_)) workers = static_cast<int>(count_);
  const size_t max_chunks = static_cast<size_t>(threads) + kSpareChunks;
  max_chunks_ = max_chunks;
  if (threads > 1) (void)give_back_large_buffers(kMmapThreshold, kTrimThreshold, kKeptAtHeapTop);
  if (workers > 1) {
    // The workers code the chunks of large members between files, besides
    // the pool's thread for each such member.
    // One worker for each chunk queued: waking them all for each made the
    // reader of a large file spend its time waking threads that found none.
    chunks_ = std::make_unique<ChunkPool>(0, max_chunks, [this] {
      std::lock_guard<std::mutex> lock(mu_);
      work_cv_.notify_one();
    }, /*give_back_inputs=*/true);
    // One per worker, made here on the process's descriptor table (a thread
    // a worker made would share the worker's own); those beyond the first
    // few are only used when workers would idle for want of one, and a
    // thread that has not run a job holds no heap.
    for (int i = 0; i < workers; ++i) twins_.push_back(std::make_unique<TwinThread>());
    while (twins_made_ < std::min(twins_.size(), kMaxTwins)) add_twin_locked();
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } else if (threads > 1) {
    // Members are coded one at a time here, with nothing beside them: the
    // pool is as wide as the workers' is once all is started.
    chunks_ = std::make_unique<ChunkPool>(threads - 1, 2 * max_chunks);
  }
}

ParallelCompressor::~ParallelCompressor() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  work_cv_.notify_all();
  done_cv_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ParallelCompressor::take_in_locked() {
  size_t now = tasks_.count();
  started_.resize(now, false);
  for (size_t i = count_; i < now; ++i) {
    uint64_t size = tasks_.size_hint(i);
    if (size < kBigTask) continue;
    big_.push_back({size, i});
    std::push_heap(big_.begin(), big_.end());
  }
  count_ = now;
}

void ParallelCompressor::more_tasks() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    take_in_locked();
  }
  work_cv_.notify_all();
}

void ParallelCompressor::no_more_tasks() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    take_in_locked();
    closed_ = true;
  }
  work_cv_.notify_all();
  done_cv_.notify_all();
}

void ParallelCompressor::add_twin_locked() { free_twins_.push_back(twins_made_++); }

bool ParallelCompressor::pick(size_t* idx) {
  short_of_twins_ = false;
  while (!big_.empty() && started_[big_.front().idx]) {
    std::pop_heap(big_.begin(), big_.end());
    big_.pop_back();
  }
  const bool twin_free = !free_twins_.empty();
  // One twin is left to the tasks taken in order: the writer may be waiting
  // for one of them.
  if (!big_.empty() && big_ahead_ < kMaxBigAhead && (free_twins_.size() > 1 || !needs_twin(big_.front().idx)) &&
      (tasks_.size_hint(big_.front().idx) < kChunkedMember || chunked_running_ < kMaxChunkedAhead)) {
    *idx = big_.front().idx;
    std::pop_heap(big_.begin(), big_.end());
    big_.pop_back();
  } else {
    while (next_task_ < count_ && started_[next_task_]) ++next_task_;
    if (next_task_ >= count_) return false;
    // The task the writer waits for is always allowed, or nothing could move.
    bool head = next_task_ <= next_take_;
    if (!head && (next_task_ >= next_take_ + kMaxAhead || waiting_bytes_ >= kMaxWaitingBytes)) return false;
    size_t at = next_task_;
    if (!twin_free) {
      // Past the ones that wait for a twin; they stay where they stand.
      while (at < count_ && at < next_take_ + kMaxAhead && (started_[at] || needs_twin(at))) ++at;
      if (at >= count_ || at >= next_take_ + kMaxAhead) {
        short_of_twins_ = true;
        return false;
      }
    }
    *idx = at;
    if (at == next_task_) ++next_task_;
  }
  started_[*idx] = true;
  ++started_count_;
  if (tasks_.size_hint(*idx) >= kBigTask) ++big_ahead_;
  if (tasks_.size_hint(*idx) >= kChunkedMember) ++chunked_running_;
  return true;
}

bool ParallelCompressor::needs_twin(size_t idx) const { return tasks_.size_hint(idx) > memory_cap_; }

size_t ParallelCompressor::take_twin_locked(std::unique_lock<std::mutex>& lock) {
  twin_cv_.wait(lock, [this] { return !free_twins_.empty(); });
  size_t t = free_twins_.back();
  free_twins_.pop_back();
  return t;
}

void ParallelCompressor::work() {
  // What this thread opens from here on is its own; what may outlive the
  // member (a scratch file, the archive) is left to the twin.
  const bool own_table = take_own_fd_table();
  const uint64_t here_up_to = own_table ? memory_cap_ : UINT64_MAX;
  // A finished result is handed in under the same lock that picks the next
  // task: small files make these locks the busiest part of a run.
  CompressResult r;
  bool have = false;
  size_t idx = 0;
  size_t twin = 0;
  for (;;) {
    bool got = false;
    bool help = false;
    bool awaited = false;
    if (have && r.data) r.held_bytes = r.data->memory_bytes();
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (have) {
        have = false;
        if (!encoding_.empty()) encoding_.erase(idx);
        if (tasks_.size_hint(idx) >= kChunkedMember) --chunked_running_;
        waiting_bytes_ += r.held_bytes;
        done_.put(idx, next_take_, std::move(r));
        awaited = idx == next_take_ && writer_waiting_;
        // Workers with nothing left to start stay while one is in flight,
        // for its chunks; the last one in lets them go.
        if (--in_flight_ == 0 && closed_ && started_count_ == count_) work_cv_.notify_all();
      }
      if (awaited) done_cv_.notify_one();
      if (!widened_ && closed_ && started_count_ == count_) {
        // Only members in flight are left: their chunks may run further
        // ahead of the one joined, as no new file waits for the threads.
        // Before, the results of other files held that memory.
        widened_ = true;
        chunks_->widen(max_chunks_);
      }
      // Chunks of a large member come before new files: the writer waits
      // for the members in order, and the large ones were started first.
      while (!stop_ && !(help = chunks_->has_queued()) && !(got = pick(&idx)) &&
             !(closed_ && started_count_ == count_ && in_flight_ == 0)) {
        // Nothing to do but what waits for a twin: one more, rather than
        // idle cores (a tree of files of one to two chunks).
        if (short_of_twins_ && twins_made_ < twins_.size()) {
          add_twin_locked();
          continue;
        }
        // Only a worker held back by the look-ahead bounds is woken by the
        // writer; one waiting for tasks not yet listed waits for more_tasks.
        bool held = started_count_ < count_;
        if (held) ++held_back_;
        work_cv_.wait(lock);
        if (held) --held_back_;
      }
      if (help) {
        lock.unlock();
        chunks_->help();
        continue;
      }
      if (!got) {
        // The last worker out lets the others see that all is started.
        work_cv_.notify_all();
        return;
      }
      ++in_flight_;
      if (tasks_.size_hint(idx) > here_up_to) twin = take_twin_locked(lock);
    }
    const size_t at = idx;
    auto opened = [this, at](const SnapshotInfo& info, const std::shared_ptr<MemberBuffer>& buf) {
      bool awaited;
      {
        std::lock_guard<std::mutex> lock(mu_);
        encoding_[at] = Encoding{info, buf};
        awaited = at == next_take_ && writer_waiting_;
      }
      if (awaited) done_cv_.notify_one();
    };
    const CompressTask task = tasks_.task(idx);
    auto on_twin = [&] {
      r = compress_one(task, host_, scratch_dir_, memory_cap_, chunks_.get(), idx, opened);
    };
    auto run_on_twin = [&](size_t twin) {
      twins_[twin]->run(on_twin);
      {
        std::lock_guard<std::mutex> lock(mu_);
        free_twins_.push_back(twin);
      }
      twin_cv_.notify_one();
      // Workers that found no task only for want of a twin look again.
      work_cv_.notify_all();
    };
    if (task.size_hint > here_up_to) {
      run_on_twin(twin);
    } else {
      r = compress_one(task, host_, scratch_dir_, memory_cap_, chunks_.get(), idx, opened, here_up_to);
      // Grown since it was listed: opened again where its output may go anywhere.
      if (r.outcome == CompressResult::kNotHere) {
        std::unique_lock<std::mutex> lock(mu_);
        twin = take_twin_locked(lock);
        lock.unlock();
        run_on_twin(twin);
      }
    }
    if (r.outcome == CompressResult::kCompressed || r.outcome == CompressResult::kStored)
      r.member = tasks_.describe(idx, r.info);
    have = true;
  }
}

CompressResult ParallelCompressor::take_next(const DirectSink& direct) {
  if (workers_.empty()) {
    size_t idx;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (next_take_ >= count_) return CompressResult();
      idx = next_take_++;
    }
    OnEncode opened;
    if (direct) {
      opened = [&direct](const SnapshotInfo& info, const std::shared_ptr<MemberBuffer>& buf) {
        if (BinaryWriter* out = direct(info)) buf->attach(*out);
      };
    }
    return compress_one(tasks_.task(idx), host_, scratch_dir_, memory_cap_, chunks_.get(), idx, opened);
  }
  if (!batch_.empty()) {
    CompressResult r = std::move(batch_.front());
    batch_.pop_front();
    return r;
  }
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(mu_);
    auto ready = [this] { return done_.has(next_take_, next_take_) || (closed_ && next_take_ >= count_); };
    writer_waiting_ = true;
    if (direct) {
      // While the awaited member is still being encoded, its output may go
      // straight to the archive instead of a scratch file copied later.
      done_cv_.wait(lock, [&] { return ready() || encoding_.count(next_take_) != 0; });
      auto e = encoding_.find(next_take_);
      if (!ready() && e != encoding_.end()) {
        Encoding enc = e->second;
        lock.unlock();
        if (BinaryWriter* out = direct(enc.info)) enc.buf->attach(*out);
        lock.lock();
      }
    }
    done_cv_.wait(lock, ready);
    writer_waiting_ = false;
    size_t bytes = 0;
    // The first result is the one waited for; those ready behind it come
    // along, but not one still being encoded (its output may go direct).
    while (batch_.size() < kMaxBatch && bytes < kMaxBatchBytes && done_.has(next_take_, next_take_)) {
      batch_.push_back(done_.take(next_take_));
      bytes += batch_.back().held_bytes;
      waiting_bytes_ -= batch_.back().held_bytes;
      if (tasks_.size_hint(next_take_) >= kBigTask) --big_ahead_;
      ++next_take_;
    }
    // Workers held back by the look-ahead bounds go on once there is room
    // for many results, or at once when the next one is not even started.
    wake = held_back_ > 0 &&
           ((next_task_ <= next_take_ + kResumeAhead && waiting_bytes_ <= kResumeWaitingBytes) ||
            (next_take_ < count_ && !started_[next_take_]));
  }
  if (wake) work_cv_.notify_all();
  if (batch_.empty()) return CompressResult();
  CompressResult r = std::move(batch_.front());
  batch_.pop_front();
  return r;
}

int compressor_threads(Host& host) {
  std::optional<std::string> v = host.env_get("LHA_THREADS");
  if (v && !v->empty()) {
    char* end = nullptr;
    long n = std::strtol(v->c_str(), &end, 10);
    if (end && *end == '\0' && n >= 1) return n > kMaxThreads ? kMaxThreads : static_cast<int>(n);
  }
  int n = host.usable_cpus();
  return n > kMaxThreads ? kMaxThreads : n;
}
