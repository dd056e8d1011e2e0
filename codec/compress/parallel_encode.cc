#include "codec/compress/parallel_encode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "codec/common/lzh_codec.h"

namespace {

constexpr size_t kJoinBuffer = size_t{1} << 16;

struct Job {
  const Method* method = nullptr;
  uint64_t rank = 0;  // the member's; of equal ranks the earlier chunk goes first
  uint64_t seq = 0;
  std::vector<uint8_t> data;  // window before the chunk, then the chunk
  size_t prime = 0;
  bool last = false;
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  uint16_t crc = 0;
  bool done = false;
};

void run_job(Job& j) {
  const Method& m = *j.method;
  j.crc = crc16_update(0, j.data.data() + j.prime, j.data.size() - j.prime);
  j.out.reserve(j.data.size() / 2);
  j.bits = lzh::encode_run(m, j.data.data(), j.prime, j.data.size(), j.last, j.out);
  std::vector<uint8_t>().swap(j.data);
}

// Appends bit strings that need not end on a byte, packing them MSB-first.
class BitJoiner {
 public:
  explicit BitJoiner(ByteSink& sink) : sink_(sink) { buf_.reserve(kJoinBuffer + 16); }

  void append(const uint8_t* p, uint64_t nbits) {
    size_t whole = static_cast<size_t>(nbits / 8);
    int rest = static_cast<int>(nbits % 8);
    if (held_bits_ == 0) {
      put_bytes(p, whole);
    } else {
      const int s = held_bits_;
      size_t i = 0;
      for (; i + 8 <= whole; i += 8) {
        uint64_t w = 0;
        for (int k = 0; k < 8; ++k) w = (w << 8) | p[i + k];
        uint64_t o = (static_cast<uint64_t>(held_) << 56) | (w >> s);
        held_ = static_cast<uint8_t>(w << (8 - s));
        uint8_t b[8];
        for (int k = 0; k < 8; ++k) b[k] = static_cast<uint8_t>(o >> (56 - 8 * k));
        put_bytes(b, 8);
      }
      for (; i < whole; ++i) {
        uint8_t b = static_cast<uint8_t>(held_ | (p[i] >> s));
        held_ = static_cast<uint8_t>(p[i] << (8 - s));
        put_bytes(&b, 1);
      }
    }
    if (rest) {
      // Top `rest` bits of the last byte.
      uint8_t last = static_cast<uint8_t>(p[whole] & (0xFF00 >> rest));
      int total = held_bits_ + rest;
      if (total >= 8) {
        uint8_t b = static_cast<uint8_t>(held_ | (last >> held_bits_));
        put_bytes(&b, 1);
        held_ = static_cast<uint8_t>(last << (8 - held_bits_));
        held_bits_ = total - 8;
      } else {
        held_ = static_cast<uint8_t>(held_ | (last >> held_bits_));
        held_bits_ = total;
      }
    }
  }

  // Pads with zeros and hands everything over; false when the sink failed.
  bool finish() {
    if (held_bits_) {
      put_bytes(&held_, 1);
      held_bits_ = 0;
      held_ = 0;
    }
    flush();
    return ok_;
  }
  uint64_t bytes_out() const { return out_; }
  bool ok() const { return ok_; }

 private:
  void put_bytes(const uint8_t* p, size_t n) {
    while (n) {
      size_t k = std::min(n, kJoinBuffer - buf_.size());
      buf_.insert(buf_.end(), p, p + k);
      p += k;
      n -= k;
      if (buf_.size() >= kJoinBuffer) flush();
    }
  }
  void flush() {
    if (!buf_.empty() && ok_) {
      ok_ = sink_.put(buf_.data(), buf_.size());
      if (ok_) out_ += buf_.size();
    }
    buf_.clear();
  }

  ByteSink& sink_;
  std::vector<uint8_t> buf_;
  uint8_t held_ = 0;  // the top held_bits_ bits are pending
  int held_bits_ = 0;
  uint64_t out_ = 0;
  bool ok_ = true;
};

// Reads until n bytes or the end; false on a read error.
bool read_full(ByteSource& in, std::vector<uint8_t>& v, size_t n) {
  size_t at = v.size();
  v.resize(at + n);
  size_t got = 0;
  while (got < n) {
    long r = in.read(v.data() + at + got, n - got);
    if (r < 0) {
      v.resize(at + got);
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  v.resize(at + got);
  return true;
}

}  // namespace

struct ChunkPool::Impl {
  Impl(int threads, size_t max_chunks, std::function<void()> wake)
      : threads(threads), free_slots(max_chunks), wake(std::move(wake)) {}

  ~Impl() {
    {
      std::lock_guard<std::mutex> l(mu);
      stop = true;
    }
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
    std::lock_guard<std::mutex> l(mu);
    --members;
  }

  // Takes a slot for one chunk, waiting while there is none; false instead
  // once `mine` (the caller's oldest chunk, if any) is done, as taking that
  // frees a slot.
  bool reserve(const Job* mine) {
    std::unique_lock<std::mutex> l(mu);
    changed.wait(l, [&] { return free_slots > 0 || (mine && mine->done); });
    if (free_slots == 0) return false;
    --free_slots;
    return true;
  }

  void release() {
    {
      std::lock_guard<std::mutex> l(mu);
      ++free_slots;
    }
    changed.notify_all();
  }

  void submit(Job* j) {
    {
      std::lock_guard<std::mutex> l(mu);
      j->seq = next_seq++;
      queue.push_back(j);
      std::push_heap(queue.begin(), queue.end(), later);
      queued_now.store(queue.size());
    }
    changed.notify_all();
    if (wake) wake();
  }

  void wait(const Job* j) {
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
    Job* j = queue.back();
    queue.pop_back();
    queued_now.store(queue.size());
    l.unlock();
    run_job(*j);
    l.lock();
    j->done = true;
    changed.notify_all();
    return true;
  }

  void work() {
    std::unique_lock<std::mutex> l(mu);
    while (!stop)
      if (!run_queued(l)) changed.wait(l);
  }

  static bool later(const Job* a, const Job* b) {
    return a->rank != b->rank ? a->rank > b->rank : a->seq > b->seq;
  }

  const int threads;
  std::mutex mu;
  // A chunk queued or done, a slot freed, or the pool stopping.
  std::condition_variable changed;
  std::vector<Job*> queue;  // a heap, lowest rank on top
  uint64_t next_seq = 0;
  size_t free_slots;
  int members = 0;  // encode_parallel calls under way
  bool stop = false;
  std::vector<std::thread> workers;
  const std::function<void()> wake;
  // Written under mu, read without it.
  std::atomic<size_t> queued_now{0};
};

ChunkPool::ChunkPool(int threads, size_t max_chunks, std::function<void()> wake)
    : impl_(std::make_unique<Impl>(threads, std::max<size_t>(max_chunks, 1), std::move(wake))) {}
ChunkPool::~ChunkPool() = default;
bool ChunkPool::help() { return impl_->help(); }
bool ChunkPool::has_queued() const { return impl_->queued_now.load() != 0; }

uint16_t crc16_combine(uint16_t crc_a, uint16_t crc_b, uint64_t len_b) {
  // Running CRC through zero bytes is linear in the CRC register: one zero
  // byte is a 16x16 bit matrix, kept as the images of the 16 unit vectors.
  using Op = std::array<uint16_t, 16>;
  auto apply = [](const Op& op, uint16_t v) {
    uint16_t r = 0;
    for (int i = 0; i < 16; ++i)
      if (v >> i & 1) r = static_cast<uint16_t>(r ^ op[i]);
    return r;
  };
  Op op;
  const uint8_t zero = 0;
  for (int i = 0; i < 16; ++i) op[i] = crc16_update(static_cast<uint16_t>(1u << i), &zero, 1);
  uint16_t v = crc_a;
  while (len_b) {
    if (len_b & 1) v = apply(op, v);
    Op sq;
    for (int i = 0; i < 16; ++i) sq[i] = apply(op, op[i]);
    op = sq;
    len_b >>= 1;
  }
  return static_cast<uint16_t>(v ^ crc_b);
}

namespace {

// Without a pool every chunk is coded on the caller's thread; with `threads`
// > 1 a pool of its own is made when the first chunk that is not the last
// is handed over, so that a member of one chunk needs no threads.
CodecResult encode_chunks(const Method& m, ByteSource& in, ByteSink& out, ChunkPool* shared,
                          uint64_t rank, int threads) {
  if (m.dict_bits == 0) return m.encode(m, in, out);
  const size_t window = size_t{1} << m.dict_bits;
  std::unique_ptr<ChunkPool> own;
  ChunkPool::Impl* pool = shared ? &shared->impl() : nullptr;
  if (pool) pool->begin_member();
  struct EndMember {
    ChunkPool::Impl*& pool;
    ~EndMember() {
      if (pool) pool->end_member();
    }
  } end_member{pool};

  CodecResult r;
  BitJoiner joiner(out);
  std::deque<std::unique_ptr<Job>> ahead;  // in stream order
  // Chunk lengths in stream order, for combining the CRCs.
  std::deque<uint64_t> lengths;
  auto take = [&] {
    Job* j = ahead.front().get();
    if (pool) pool->wait(j);
    joiner.append(j->out.data(), j->bits);
    r.crc = crc16_combine(r.crc, j->crc, lengths.front());
    lengths.pop_front();
    ahead.pop_front();
    if (pool) pool->release();
  };
  auto submit = [&](std::unique_ptr<Job> j) {
    if (!pool && threads > 1 && !j->last) {
      // This thread runs chunks too while it waits.
      own = std::make_unique<ChunkPool>(threads - 1, static_cast<size_t>(threads) + kSpareChunks);
      pool = &own->impl();
      pool->begin_member();
    }
    if (pool) {
      while (!pool->reserve(ahead.empty() ? nullptr : ahead.front().get())) take();
    } else {
      while (!ahead.empty()) take();
    }
    j->method = &m;
    j->rank = rank;
    lengths.push_back(j->data.size() - j->prime);
    Job* raw = j.get();
    ahead.push_back(std::move(j));
    if (pool) {
      pool->submit(raw);
    } else {
      run_job(*raw);
      raw->done = true;
    }
  };

  auto cur = std::make_unique<Job>();
  bool ok = read_full(in, cur->data, kParallelChunkBytes);
  uint64_t read_bytes = cur->data.size();
  bool eof = cur->data.size() < kParallelChunkBytes;
  while (ok && !eof && joiner.ok()) {
    auto next = std::make_unique<Job>();
    size_t keep = std::min(window, cur->data.size());
    next->data.reserve(keep + kParallelChunkBytes);
    next->data.assign(cur->data.end() - static_cast<long>(keep), cur->data.end());
    next->prime = keep;
    ok = read_full(in, next->data, kParallelChunkBytes);
    size_t got = next->data.size() - keep;
    read_bytes += got;
    if (got < kParallelChunkBytes) {
      // A short remainder joins the chunk before it: no tiny last chunk.
      cur->data.insert(cur->data.end(), next->data.begin() + static_cast<long>(keep),
                       next->data.end());
      eof = true;
      break;
    }
    submit(std::move(cur));
    cur = std::move(next);
  }
  r.in_bytes = read_bytes;
  if (!ok || !joiner.ok()) {
    // The pool may still hold jobs: let them finish before the jobs go.
    if (pool) {
      for (auto& j : ahead) {
        pool->wait(j.get());
        pool->release();
      }
    }
    r.status = ok ? CodecStatus::kWriteError : CodecStatus::kReadError;
    return r;
  }
  cur->last = true;
  submit(std::move(cur));
  while (!ahead.empty()) take();
  bool wrote = joiner.finish();
  r.out_bytes = joiner.bytes_out();
  if (!wrote) r.status = CodecStatus::kWriteError;
  return r;
}

}  // namespace

CodecResult encode_parallel(const Method& m, ByteSource& in, uint64_t, ByteSink& out,
                            int threads) {
  return encode_chunks(m, in, out, nullptr, 0, threads);
}

CodecResult encode_parallel(const Method& m, ByteSource& in, uint64_t, ByteSink& out,
                            ChunkPool& pool, uint64_t rank) {
  return encode_chunks(m, in, out, &pool, rank, 0);
}
