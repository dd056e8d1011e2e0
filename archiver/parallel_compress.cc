/*
 * Compresses a list of tasks and hands the results out by position. Workers loop in work: pick
 * claims a task under mu_, compress_one runs unlocked into a MemberBuffer of its own, and the
 * result is left in done_. take_next waits for the slot that is due and moves the result out. Both
 * sides change the shared counters under mu_ and then notify cv_, since a finished task may be the
 * one awaited and a taken one may make room for another. With one thread or one task there are no
 * workers, and take_next compresses on the spot.
 */
#include "archiver/parallel_compress.h"

#include <algorithm>
#include <cstdlib>

#include "archiver/member_data.h"
#include "platform/env.h"

namespace {
constexpr int kMaxThreads = 64;
// Workers run ahead of the writer while the finished results hold less
// than this in memory; the count bound only keeps the bookkeeping small.
constexpr size_t kMaxWaitingBytes = 64u << 20;
constexpr size_t kMaxAhead = 4096;
// Large files start first, wherever they stand, so that the last one to
// finish is not a big one begun late. Their output goes to scratch files
// beyond the memory cap; the count bound keeps the open files few.
constexpr uint64_t kBigTask = 1u << 20;
constexpr size_t kMaxBigAhead = 64;
}  // namespace

MemberBuffer::MemberBuffer(size_t memory_cap, std::string scratch_dir, uint64_t give_up_at)
    : cap_(memory_cap), scratch_dir_(std::move(scratch_dir)), give_up_at_(give_up_at) {}

// Splits a chunk at the cap: with a cap of 1000 and 900 bytes held, 300 new bytes go 100 to memory
// and 200 to scratch. Once memory is full it takes no more, which keeps the memory-then-scratch
// order drain_to relies on. A failure is final; later calls fail too.
bool MemberBuffer::put(const uint8_t* data, size_t n) {
  if (gave_up_ || scratch_failed_) return false;
  // Reaching the limit exactly already counts as no gain: with a limit of 100 and 60 bytes held,
  // 40 more are refused. size_ does not include the refused chunk.
  if (size_ + n >= give_up_at_) {
    gave_up_ = true;
    return false;
  }
  size_ += n;
  size_t room = mem_.size() < cap_ ? cap_ - mem_.size() : 0;
  size_t to_mem = n < room ? n : room;
  mem_.insert(mem_.end(), data, data + to_mem);
  if (to_mem == n) return true;
  if (!scratch_) scratch_ = BinaryWriter::create_scratch(scratch_dir_);
  if (!scratch_ || !scratch_->write(data + to_mem, n - to_mem)) {
    scratch_failed_ = true;
    return false;
  }
  return true;
}

bool MemberBuffer::drain_to(BinaryWriter& out) {
  if (!mem_.empty() && !out.write(mem_.data(), mem_.size())) return false;
  if (!scratch_) return true;
  std::vector<uint8_t> buf(kCopyChunk);
  uint64_t total = scratch_->position();
  for (uint64_t at = 0; at < total;) {
    size_t want = total - at < buf.size() ? static_cast<size_t>(total - at) : buf.size();
    long r = scratch_->read_at(at, buf.data(), want);
    // Less than total means the scratch file lost data, so an early end is a failure just like a
    // read error.
    if (r <= 0) return false;
    if (!out.write(buf.data(), static_cast<size_t>(r))) return false;
    at += static_cast<uint64_t>(r);
  }
  return true;
}

// Needs a non-null t.method. A file that cannot be opened returns the default outcome,
// kUnreadable.
CompressResult compress_one(const CompressTask& t, const std::string& scratch_dir, size_t memory_cap) {
  CompressResult res;
  std::unique_ptr<BinaryReader> f = BinaryReader::open(t.host_path);
  if (!f) return res;
  res.data = std::make_unique<MemberBuffer>(memory_cap, scratch_dir, t.size_hint);
  FileSource src(*f);
  res.codec = t.method->encode(*t.method, src, *res.data);
  // The buffer's flags are looked at before the codec status. A refused put is what stops the
  // encoder, and a status other than kOk alone would turn "not worth compressing" into a scratch
  // error.
  if (res.data->gave_up()) {
    res.outcome = CompressResult::kStore;
  } else if (res.data->scratch_failed()) {
    res.outcome = CompressResult::kScratchError;
  } else if (res.codec.status == CodecStatus::kReadError) {
    res.outcome = CompressResult::kReadError;
  } else if (res.codec.status != CodecStatus::kOk) {
    res.outcome = CompressResult::kScratchError;
  } else if (res.codec.out_bytes >= res.codec.in_bytes) {
    // The file was shorter than expected and still did not shrink.
    res.outcome = CompressResult::kStore;
  } else {
    res.outcome = CompressResult::kCompressed;
    return res;
  }
  // Only kCompressed keeps its bytes; dropping the rest here frees memory and scratch file before
  // the result waits its turn.
  res.data.reset();
  return res;
}

ParallelCompressor::ParallelCompressor(std::vector<CompressTask> tasks, int threads, std::string scratch_dir,
                                       size_t memory_cap)
    : tasks_(std::move(tasks)), scratch_dir_(std::move(scratch_dir)), memory_cap_(memory_cap) {
  done_.resize(tasks_.size());
  started_.assign(tasks_.size(), false);
  if (threads > kMaxThreads) threads = kMaxThreads;
  if (threads > static_cast<int>(tasks_.size())) threads = static_cast<int>(tasks_.size());
  if (threads > 1) {
    for (size_t i = 0; i < tasks_.size(); ++i) {
      if (tasks_[i].size_hint >= kBigTask) big_.push_back(i);
    }
    std::stable_sort(big_.begin(), big_.end(),
                     [this](size_t a, size_t b) { return tasks_[a].size_hint > tasks_[b].size_hint; });
    // Started last, because the workers read big_, started_ and done_, which are filled above
    // without the lock.
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
  }
}

// Tasks already running are finished, not interrupted, so this can block for as long as the
// longest of them takes.
ParallelCompressor::~ParallelCompressor() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : workers_) t.join();
}

// Claims the largest unstarted big task while fewer than kMaxBigAhead are out, else the next one
// in task order. With sizes 10 kB, 20 kB and 5 MB the order is 2, 0, 1. Both cursors skip tasks
// the other has started.
bool ParallelCompressor::pick(size_t* idx) {
  while (next_big_ < big_.size() && started_[big_[next_big_]]) ++next_big_;
  if (next_big_ < big_.size() && big_ahead_ < kMaxBigAhead) {
    *idx = big_[next_big_++];
  } else {
    while (next_task_ < tasks_.size() && started_[next_task_]) ++next_task_;
    if (next_task_ >= tasks_.size()) return false;
    // The task the writer waits for is always allowed, or nothing could move.
    bool head = next_task_ <= next_take_;
    // waiting_bytes_ counts finished results only, so tasks still running can carry it past the
    // bound by up to memory_cap_ each.
    if (!head && (next_task_ >= next_take_ + kMaxAhead || waiting_bytes_ >= kMaxWaitingBytes)) return false;
    *idx = next_task_++;
  }
  started_[*idx] = true;
  ++started_count_;
  // Counts a big task whichever branch chose it, since take_next subtracts one for every big task.
  if (tasks_[*idx].size_hint >= kBigTask) ++big_ahead_;
  return true;
}

void ParallelCompressor::work() {
  for (;;) {
    size_t idx = 0;
    bool got = false;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // pick has side effects: a true return has already claimed the task, in the same locked step
      // as the test. stop_ comes first so that nothing is claimed during shutdown.
      cv_.wait(lock, [&] { return stop_ || (got = pick(&idx)) || started_count_ == tasks_.size(); });
      if (!got) return;
    }
    auto r = std::make_unique<CompressResult>(compress_one(tasks_[idx], scratch_dir_, memory_cap_));
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (r->data) waiting_bytes_ += r->data->memory_bytes();
      done_[idx] = std::move(r);
    }
    // Writer and workers share cv_, so waking just one thread could wake the wrong one.
    cv_.notify_all();
  }
}

// For one calling thread only, as next_take_ is advanced without the lock when there are no
// workers. Past the last task it returns a default result, kUnreadable.
CompressResult ParallelCompressor::take_next() {
  if (workers_.empty()) {
    size_t idx = next_take_++;
    return idx < tasks_.size() ? compress_one(tasks_[idx], scratch_dir_, memory_cap_) : CompressResult();
  }
  std::unique_ptr<CompressResult> r;
  {
    std::unique_lock<std::mutex> lock(mu_);
    if (next_take_ >= tasks_.size()) return CompressResult();
    cv_.wait(lock, [this] { return done_[next_take_] != nullptr; });
    r = std::move(done_[next_take_]);
    if (r->data) waiting_bytes_ -= r->data->memory_bytes();
    if (tasks_[next_take_].size_hint >= kBigTask) --big_ahead_;
    ++next_take_;
  }
  cv_.notify_all();
  return std::move(*r);
}

// The whole value must be a number: "8x" and "0" fall through to the core count, while "100" is
// cut to 64. hardware_concurrency may return 0 when it cannot tell.
int compressor_threads() {
  std::optional<std::string> v = env_get("LHA_THREADS");
  if (v && !v->empty()) {
    char* end = nullptr;
    long n = std::strtol(v->c_str(), &end, 10);
    if (end && *end == '\0' && n >= 1) return n > kMaxThreads ? kMaxThreads : static_cast<int>(n);
  }
  unsigned hc = std::thread::hardware_concurrency();
  return hc == 0 ? 1 : static_cast<int>(hc > kMaxThreads ? kMaxThreads : hc);
}
