// One file though long: the member buffer, compress_one and the pool are tuned as one.
#include "archiver/add/parallel_compress.h"

#include <algorithm>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "archiver/add/own_fd_table.h"
#include "codec/compress/chunk_pool.h"
#include "codec/compress/parallel_encode.h"
#include "lzh/member_decode.h"
#include "platform/process/cpus.h"
#include "platform/dosview/env.h"

namespace {
constexpr int kMaxThreads = 64;
// Workers run ahead of the writer while the finished results hold less
// than this in memory; the count bound only keeps the bookkeeping small.
constexpr size_t kMaxWaitingBytes = 64u << 20;
constexpr size_t kMaxAhead = 4096;
// Workers held back by those bounds are woken when the results have come
// down to a quarter below them, all at once: waking one for each result
// taken made the writer spend its time waking threads.
constexpr size_t kResumeAhead = kMaxAhead - kMaxAhead / 4;
constexpr size_t kResumeWaitingBytes = kMaxWaitingBytes - kMaxWaitingBytes / 4;
// Large files start first, wherever they stand, so that the last one to
// finish is not a big one begun late. Their output goes to scratch files
// beyond the memory cap; the count bound keeps the open files few.
constexpr uint64_t kBigTask = 1u << 20;
constexpr size_t kMaxBigAhead = 64;

// Members of two chunks or more are cut into chunks coded side by side;
// the cuts depend on the data alone, so every thread count gives one archive.
constexpr uint64_t kChunkedMember = 2 * kParallelChunkBytes;
// Chunked members started ahead of their turn, at most: each holds chunks
// of its own while it reads, and the shared pool keeps every thread busy
// with the chunks of a few.
constexpr size_t kMaxChunkedAhead = 2;

// What a member too large for the memory cap keeps in memory before the
// rest goes to its scratch file: large members are started first and wait
// long for their turn, and at a full megabyte each they held most of the
// memory of a run.
constexpr size_t kSpillingMemberMemory = 64u << 10;

// Files up to this size are read into memory once: a small file that does
// not shrink is then stored without being read again.
constexpr uint64_t kSmallFile = 64u << 10;

// Buffers from this size up (the chunks of large members, the outputs held
// for them) go back to the system when freed. Otherwise glibc raises the
// bound as such buffers come and go, and each thread's arena keeps some of
// them cached: tens of MiB at many threads. Below it mapping costs more
// system time than it saves.
constexpr int kMmapThreshold = 1 << 20;
// Setting that bound also fixes the one for giving back the top of a heap,
// at 128 KiB, where every small file's coder would be given back and faulted
// in again (a third more CPU on small files). Higher keeps more cached: at
// 4 MiB the corpus took 83 MiB instead of 75, for no speed.
constexpr int kTrimThreshold = kMmapThreshold;

void return_large_buffers() {
#if defined(__GLIBC__)
  static const bool once = [] {
    return mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1 &&
           mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
  }();
  (void)once;
#endif
}

class SnapshotSource : public ByteSource {
 public:
  explicit SnapshotSource(SnapshotInput& f) : f_(f) {}
  long read(uint8_t* buf, size_t n) override { return f_.read(buf, n); }

 private:
  SnapshotInput& f_;
};

CodecResult encode(const Method& m, ByteSource& in, ByteSink& out, uint64_t size, ChunkPool* chunks,
                   uint64_t rank) {
  if (size >= kChunkedMember) {
    return chunks ? encode_parallel(m, in, out, *chunks, rank)
                  : encode_parallel(m, in, out, 1);
  }
  return m.encode(m, in, out);
}
}  // namespace

// A thread of the shared descriptor table that runs one job at a time for
// a worker of its own, which waits meanwhile: the twin takes the worker's
// turn on the cores, not one more.
class ParallelCompressor::Twin {
 public:
  Twin() : thread_([this] { loop(); }) {}
  ~Twin() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void run(const std::function<void()>& job) {
    std::unique_lock<std::mutex> lock(mu_);
    job_ = &job;
    cv_.notify_all();
    cv_.wait(lock, [this] { return job_ == nullptr; });
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || job_ != nullptr; });
      if (stop_) return;
      lock.unlock();
      (*job_)();
      lock.lock();
      job_ = nullptr;
      cv_.notify_all();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  const std::function<void()>* job_ = nullptr;
  bool stop_ = false;
  std::thread thread_;
};

MemberBuffer::MemberBuffer(size_t memory_cap, Host& host, std::string scratch_dir, uint64_t give_up_at)
    : cap_(memory_cap), host_(host), scratch_dir_(std::move(scratch_dir)), give_up_at_(give_up_at) {}

bool MemberBuffer::put(const uint8_t* data, size_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  if (gave_up_ || scratch_failed_) return false;
  if (size_ + n >= give_up_at_) {
    gave_up_ = true;
    return false;
  }
  size_ += n;
  if (direct_) {
    if (direct_->write(data, n)) return true;
    scratch_failed_ = true;
    return false;
  }
  size_t room = mem_.size() < cap_ ? cap_ - mem_.size() : 0;
  size_t to_mem = n < room ? n : room;
  if (mem_.size() + to_mem > mem_.capacity()) {
    // Doubling, but never past the cap: a held result costs no more than it holds.
    mem_.reserve(std::min(cap_, std::max(2 * mem_.capacity(), mem_.size() + to_mem)));
  }
  mem_.insert(mem_.end(), data, data + to_mem);
  if (to_mem == n) return true;
  if (!scratch_) scratch_ = BinaryWriter::create_scratch(host_, scratch_dir_);
  if (!scratch_ || !scratch_->write(data + to_mem, n - to_mem)) {
    scratch_failed_ = true;
    return false;
  }
  return true;
}

size_t MemberBuffer::memory_bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return mem_.size();
}

bool MemberBuffer::attached() const {
  std::lock_guard<std::mutex> lock(mu_);
  return direct_ != nullptr;
}

bool MemberBuffer::attach(BinaryWriter& out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (gave_up_ || scratch_failed_) return false;
  if (!drain_locked(out)) {
    scratch_failed_ = true;
    return false;
  }
  std::vector<uint8_t>().swap(mem_);
  scratch_.reset();
  direct_ = &out;
  return true;
}

bool MemberBuffer::drain_to(BinaryWriter& out) {
  std::lock_guard<std::mutex> lock(mu_);
  return direct_ || drain_locked(out);
}

bool MemberBuffer::drain_locked(BinaryWriter& out) {
  if (!mem_.empty() && !out.write(mem_.data(), mem_.size())) return false;
  if (!scratch_) return true;
  std::vector<uint8_t> buf(kCopyChunk);
  uint64_t total = scratch_->position();
  for (uint64_t at = 0; at < total;) {
    size_t want = total - at < buf.size() ? static_cast<size_t>(total - at) : buf.size();
    long r = scratch_->read_at(at, buf.data(), want);
    if (r <= 0) return false;
    if (!out.write(buf.data(), static_cast<size_t>(r))) return false;
    at += static_cast<uint64_t>(r);
  }
  return true;
}

CompressResult compress_one(const CompressTask& t, Host& host, const std::string& scratch_dir, size_t memory_cap,
                            ChunkPool* chunks, uint64_t rank, const OnEncode& opened, uint64_t here_up_to) {
  CompressResult res;
  std::unique_ptr<SnapshotInput> f;
  res.open_status = SnapshotInput::open(host, t.host_path, &f);
  if (!f) return res;
  res.info = f->info();
  if (res.info.size > here_up_to) {
    res.outcome = CompressResult::kNotHere;
    return res;
  }
  if (res.info.is_dir) {
    res.outcome = CompressResult::kIsDirectory;
    return res;
  }
  if (res.info.is_link || res.info.is_fifo) {
    res.outcome = CompressResult::kNoData;
    return res;
  }
  SnapshotSource file_src(*f);
  const uint64_t size = res.info.size;
  std::vector<uint8_t> small;
  if (size <= kSmallFile) {
    small.resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < small.size()) {
      long n = f->read(small.data() + got, small.size() - got);
      if (n < 0) {
        res.outcome = CompressResult::kReadError;
        return res;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    small.resize(got);
  }
  MemorySource mem_src(small.data(), small.size());
  ByteSource& src = size <= kSmallFile ? static_cast<ByteSource&>(mem_src) : file_src;
  const size_t in_memory = size > memory_cap ? std::min(memory_cap, kSpillingMemberMemory) : memory_cap;
  if (t.method && size > 0) {
    res.data = std::make_shared<MemberBuffer>(in_memory, host, scratch_dir, size);
    if (opened && size > memory_cap) opened(res.info, res.data);
    res.codec = encode(*t.method, src, *res.data, size, chunks, rank);
    if (!res.data->gave_up()) {
      if (res.data->scratch_failed() ||
          (res.codec.status != CodecStatus::kOk && res.codec.status != CodecStatus::kReadError)) {
        res.outcome = CompressResult::kOutputError;
      } else if (res.codec.status == CodecStatus::kReadError) {
        res.outcome = CompressResult::kReadError;
      } else if (res.codec.out_bytes < res.codec.in_bytes) {
        res.outcome = CompressResult::kCompressed;
        res.changed = f->changed();
        return res;
      }
      // Otherwise the file ended early and still did not shrink: stored.
      if (res.outcome != CompressResult::kOpenFailed) {
        res.data.reset();
        return res;
      }
    }
    if (size <= kSmallFile) {
      mem_src = MemorySource(small.data(), small.size());
    } else if (!f->rewind()) {
      res.data.reset();
      res.outcome = CompressResult::kReadError;
      return res;
    }
  }
  res.data = std::make_shared<MemberBuffer>(in_memory, host, scratch_dir, UINT64_MAX);
  res.codec = copy_stored(src, *res.data);
  if (res.codec.status == CodecStatus::kOk) {
    res.outcome = CompressResult::kStored;
    res.changed = f->changed();
    return res;
  }
  res.outcome = res.codec.status == CodecStatus::kReadError ? CompressResult::kReadError
                                                            : CompressResult::kOutputError;
  res.data.reset();
  return res;
}

ParallelCompressor::ParallelCompressor(const TaskList& tasks, int threads, Host& host, std::string scratch_dir,
                                       size_t memory_cap, bool open_list)
    : tasks_(tasks), count_(0), host_(host), scratch_dir_(std::move(scratch_dir)), memory_cap_(memory_cap), closed_(!open_list) {
  if (threads > kMaxThreads) threads = kMaxThreads;
  if (threads < 1) threads = 1;
  take_in_locked();
  int workers = threads;
  if (!open_list && workers > static_cast<int>(count_)) workers = static_cast<int>(count_);
  const size_t max_chunks = static_cast<size_t>(threads) + kSpareChunks;
  if (threads > 1) return_large_buffers();
  if (workers > 1) {
    // The workers code the chunks of large members between files, besides
    // the pool's thread for each such member.
    chunks_ = std::make_unique<ChunkPool>(0, max_chunks, [this] {
      std::lock_guard<std::mutex> lock(mu_);
      work_cv_.notify_all();
    });
    for (int i = 0; i < workers; ++i) twins_.push_back(std::make_unique<Twin>());
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this, i] { work(static_cast<size_t>(i)); });
  } else if (threads > 1) {
    chunks_ = std::make_unique<ChunkPool>(threads - 1, max_chunks);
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

bool ParallelCompressor::pick(size_t* idx) {
  while (!big_.empty() && started_[big_.front().idx]) {
    std::pop_heap(big_.begin(), big_.end());
    big_.pop_back();
  }
  if (!big_.empty() && big_ahead_ < kMaxBigAhead &&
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
    *idx = next_task_++;
  }
  started_[*idx] = true;
  ++started_count_;
  if (tasks_.size_hint(*idx) >= kBigTask) ++big_ahead_;
  if (tasks_.size_hint(*idx) >= kChunkedMember) ++chunked_running_;
  return true;
}

void ParallelCompressor::work(size_t me) {
  // What this thread opens from here on is its own; what may outlive the
  // member (a scratch file, the archive) is left to the twin.
  const bool own_table = take_own_fd_table();
  const uint64_t here_up_to = own_table ? memory_cap_ : UINT64_MAX;
  // A finished result is handed in under the same lock that picks the next
  // task: small files make these locks the busiest part of a run.
  std::unique_ptr<CompressResult> r;
  size_t idx = 0;
  for (;;) {
    bool got = false;
    bool help = false;
    bool awaited = false;
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (r) {
        encoding_.erase(idx);
        if (tasks_.size_hint(idx) >= kChunkedMember) --chunked_running_;
        if (r->data) r->held_bytes = r->data->memory_bytes();
        waiting_bytes_ += r->held_bytes;
        done_[idx] = std::move(r);
        awaited = idx == next_take_ && writer_waiting_;
        // Workers with nothing left to start stay while one is in flight,
        // for its chunks; the last one in lets them go.
        if (--in_flight_ == 0 && closed_ && started_count_ == count_) work_cv_.notify_all();
      }
      if (awaited) done_cv_.notify_one();
      // Chunks of a large member come before new files: the writer waits
      // for the members in order, and the large ones were started first.
      while (!stop_ && !(help = chunks_->has_queued()) && !(got = pick(&idx)) &&
             !(closed_ && started_count_ == count_ && in_flight_ == 0)) {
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
      r = std::make_unique<CompressResult>(
          compress_one(task, host_, scratch_dir_, memory_cap_, chunks_.get(), idx, opened));
    };
    if (task.size_hint > here_up_to) {
      twins_[me]->run(on_twin);
    } else {
      r = std::make_unique<CompressResult>(
          compress_one(task, host_, scratch_dir_, memory_cap_, chunks_.get(), idx, opened, here_up_to));
      // Grown since it was listed: opened again where its output may go anywhere.
      if (r->outcome == CompressResult::kNotHere) twins_[me]->run(on_twin);
    }
    if (r->outcome == CompressResult::kCompressed || r->outcome == CompressResult::kStored)
      r->member = tasks_.describe(idx, r->info);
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
  std::unique_ptr<CompressResult> r;
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(mu_);
    auto ready = [this] { return done_.count(next_take_) != 0 || (closed_ && next_take_ >= count_); };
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
    auto it = done_.find(next_take_);
    if (it == done_.end()) return CompressResult();
    r = std::move(it->second);
    done_.erase(it);
    waiting_bytes_ -= r->held_bytes;
    if (tasks_.size_hint(next_take_) >= kBigTask) --big_ahead_;
    ++next_take_;
    // Workers held back by the look-ahead bounds go on once there is room
    // for many results, or at once when the next one is not even started.
    wake = held_back_ > 0 &&
           ((next_task_ <= next_take_ + kResumeAhead && waiting_bytes_ <= kResumeWaitingBytes) ||
            (next_take_ < count_ && !started_[next_take_]));
  }
  if (wake) work_cv_.notify_all();
  return std::move(*r);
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
