#include "codec/compress/chunk_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "codec/common/lzh_codec.h"
#include "platform/process/page_release.h"
#include "codec/compress/parallel_encode.h"

namespace {
// Pages of a chunk's input are given back this many bytes at a time once
// the coder has read past them.
constexpr size_t kReleaseStep = size_t{256} << 10;

// A chunk's input as the coder reads it. The coder copies what it reads
// into a window of its own, so what is behind it is given back as it goes:
// a chunk being coded holds only what is left of its input, and the chunks
// coded side by side were most of a run's memory at its peak.
class ReleasingSource : public ByteSource {
 public:
  ReleasingSource(uint8_t* data, size_t n) : data_(data), n_(n) {}
  long read(uint8_t* buf, size_t n) override {
    n = std::min(n, n_ - at_);
    std::memcpy(buf, data_ + at_, n);
    at_ += n;
    if (at_ - released_ >= kReleaseStep || (at_ == n_ && at_ > released_)) {
      release_pages(data_ + released_, at_ - released_);
      // Only whole pages go: the page read in part goes with the next step.
      const uintptr_t base = reinterpret_cast<uintptr_t>(data_);
      const uintptr_t page_end = (base + at_) & ~(uintptr_t{page_bytes()} - 1);
      released_ = at_ == n_ ? n_ : std::max(released_, static_cast<size_t>(page_end - base));
    }
    return static_cast<long>(n);
  }

 private:
  uint8_t* data_;
  size_t n_;
  size_t at_ = 0;
  size_t released_ = 0;
};

// Buffers that grew past this (the last chunk of a member takes the
// remainder) are freed, not kept: a kept buffer costs what it ever held.
constexpr size_t kKeptInput = kParallelChunkBytes + (size_t{1} << 17);
}  // namespace

void ChunkJob::run(bool give_back) {
  const Method& m = *method;
  crc = crc16_update(0, data.data() + prime, data.size() - prime);
  out.clear();
  out.reserve(data.size() / 2);
  // What reaches back further than the window only primes nothing.
  const size_t skip = prime > (size_t{1} << m.dict_bits) ? prime - (size_t{1} << m.dict_bits) : 0;
  if (!give_back) {
    bits = lzh::encode_run(m, data.data() + skip, prime - skip, data.size() - skip, last, out);
    return;
  }
  ReleasingSource src(data.data() + skip, data.size() - skip);
  bits = lzh::encode_run(m, src, prime - skip, last, out);
}

struct ChunkPool::Impl {
  Impl(int threads, size_t max_chunks, std::function<void()> wake, bool give_back_inputs)
      : threads(threads), give_back_inputs(give_back_inputs), free_slots(max_chunks), wake(std::move(wake)) {}

  ~Impl() {
    {
      std::lock_guard<std::mutex> l(mu);
      stop = true;
    }
    queued.notify_all();
    changed.notify_all();
    for (auto& t : workers) t.join();
  }

  // A caller only reads and joins; so that the chunks have as many threads
  // as before it came, the pool grows by one thread for each member beyond
  // the most it has coded at one time (threads that wait cost no time).
  void begin_member() {
    std::lock_guard<std::mutex> l(mu);
    ++members;
    while (static_cast<int>(workers.size()) < threads + members)
      workers.emplace_back([this] { work(); });
  }

  void end_member() {
    std::vector<ChunkBytes> inputs;
    {
      std::lock_guard<std::mutex> l(mu);
      if (--members == 0) inputs.swap(free_inputs);
    }
    // Freed here, without the lock.
  }

  bool reserve(const ChunkJob* mine) {
    std::unique_lock<std::mutex> l(mu);
    changed.wait(l, [&] { return free_slots > 0 || (mine && mine->done); });
    if (free_slots == 0) return false;
    --free_slots;
    return true;
  }

  void release(ChunkJob* j) {
    {
      std::lock_guard<std::mutex> l(mu);
      ++free_slots;
    }
    changed.notify_all();
    std::vector<uint8_t>().swap(j->out);
  }

  // With mu held: takes the job's input buffer for a later chunk where it
  // is of a size worth keeping and too few are kept. Outputs are not kept:
  // the coders fill them on their own threads, where fresh pages cost no
  // one else any time.
  void keep_locked(ChunkJob* j) {
    if (j->data.capacity() && j->data.capacity() <= kKeptInput && free_inputs.size() < kKeptChunkInputs) {
      free_inputs.push_back(std::move(j->data));
      free_inputs.back().clear();
    }
  }

  std::unique_ptr<ChunkJob> new_job() {
    auto j = std::make_unique<ChunkJob>();
    std::lock_guard<std::mutex> l(mu);
    if (!free_inputs.empty()) {
      j->data = std::move(free_inputs.back());
      free_inputs.pop_back();
    }
    return j;
  }

  void submit(ChunkJob* j) {
    {
      std::lock_guard<std::mutex> l(mu);
      j->seq = next_seq++;
      queue.push_back(j);
      std::push_heap(queue.begin(), queue.end(), later);
      queued_now.store(queue.size());
    }
    queued.notify_one();
    if (wake) wake();
  }

  void wait(const ChunkJob* j) {
    std::unique_lock<std::mutex> l(mu);
    changed.wait(l, [j] { return j->done; });
  }

  bool help() {
    std::unique_lock<std::mutex> l(mu);
    return run_queued(l);
  }

  // With l held: runs the most urgent queued chunk, if any, without the lock.
  bool run_queued(std::unique_lock<std::mutex>& l) {
    if (queue.empty()) return false;
    std::pop_heap(queue.begin(), queue.end(), later);
    ChunkJob* j = queue.back();
    queue.pop_back();
    queued_now.store(queue.size());
    // A lone member with nothing else left to do waits on its reader, which
    // would fault in every page given back; members read side by side, or
    // beside other work, add up their inputs instead.
    const bool give_back = give_back_inputs && (members > 1 || !widened);
    l.unlock();
    j->run(give_back);
    l.lock();
    // The input is coded: its buffer serves the next chunk read.
    keep_locked(j);
    ChunkBytes coded = std::move(j->data);
    j->data = ChunkBytes();
    j->done = true;
    changed.notify_all();
    l.unlock();
    coded = ChunkBytes();  // when not kept: freed without the lock
    l.lock();
    return true;
  }

  void work() {
    std::unique_lock<std::mutex> l(mu);
    while (!stop)
      if (!run_queued(l)) queued.wait(l);
  }

  static bool later(const ChunkJob* a, const ChunkJob* b) {
    return a->rank != b->rank ? a->rank > b->rank : a->seq > b->seq;
  }

  const int threads;
  const bool give_back_inputs;
  std::mutex mu;
  // A chunk done, a slot freed, or the pool stopping.
  std::condition_variable changed;
  // A chunk queued, or the pool stopping: the pool's own threads wait here.
  std::condition_variable queued;
  std::vector<ChunkJob*> queue;  // a heap, lowest rank on top
  uint64_t next_seq = 0;
  size_t free_slots;
  int members = 0;  // PoolMembers alive
  bool widened = false;
  bool stop = false;
  std::vector<std::thread> workers;
  const std::function<void()> wake;
  // Written under mu, read without it.
  std::atomic<size_t> queued_now{0};
  // Input buffers of chunks coded, for the next ones read.
  std::vector<ChunkBytes> free_inputs;
};

ChunkPool::ChunkPool(int threads, size_t max_chunks, std::function<void()> wake, bool give_back_inputs)
    : impl_(std::make_unique<Impl>(threads, std::max<size_t>(max_chunks, 1), std::move(wake),
                                   give_back_inputs)) {}
ChunkPool::~ChunkPool() = default;
bool ChunkPool::help() { return impl_->help(); }
void ChunkPool::widen(size_t more) {
  {
    std::lock_guard<std::mutex> l(impl_->mu);
    impl_->free_slots += more;
    impl_->widened = true;
  }
  impl_->changed.notify_all();
}
bool ChunkPool::has_queued() const { return impl_->queued_now.load() != 0; }
size_t ChunkPool::buffers_kept() const {
  std::lock_guard<std::mutex> l(impl_->mu);
  return impl_->free_inputs.size();
}

PoolMember::PoolMember(ChunkPool& pool) : pool_(*pool.impl_) { pool_.begin_member(); }
PoolMember::~PoolMember() { pool_.end_member(); }
bool PoolMember::reserve(const ChunkJob* mine) { return pool_.reserve(mine); }
void PoolMember::release(ChunkJob* j) { pool_.release(j); }
void PoolMember::submit(ChunkJob* j) { pool_.submit(j); }
void PoolMember::wait(const ChunkJob* j) { pool_.wait(j); }
std::unique_ptr<ChunkJob> PoolMember::new_job() { return pool_.new_job(); }
