#include "archiver/codec/parallel_encode.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archiver/codec/lzh_codec.h"

namespace {

// Chunks read but not yet written, per worker, beyond the workers' own.
constexpr int kSpareChunks = 2;
constexpr size_t kJoinBuffer = size_t{1} << 16;

struct Job {
  std::vector<uint8_t> data;  // window before the chunk, then the chunk
  size_t prime = 0;
  bool last = false;
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  uint16_t crc = 0;
  bool done = false;
};

void run_job(const Method& m, Job& j) {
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

class Pool {
 public:
  Pool(const Method& m, int threads) : m_(m) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> l(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : workers_) t.join();
  }
  void submit(Job* j) {
    {
      std::lock_guard<std::mutex> l(mu_);
      queue_.push_back(j);
    }
    cv_.notify_one();
  }
  void wait(Job* j) {
    std::unique_lock<std::mutex> l(mu_);
    done_cv_.wait(l, [j] { return j->done; });
  }

 private:
  void work() {
    for (;;) {
      Job* j;
      {
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait(l, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        j = queue_.front();
        queue_.pop_front();
      }
      run_job(m_, *j);
      {
        std::lock_guard<std::mutex> l(mu_);
        j->done = true;
      }
      done_cv_.notify_all();
    }
  }

  const Method& m_;
  std::mutex mu_;
  std::condition_variable cv_, done_cv_;
  std::deque<Job*> queue_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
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

CodecResult encode_parallel(const Method& m, ByteSource& in, uint64_t size_hint, ByteSink& out,
                            int threads) {
  (void)size_hint;
  if (m.dict_bits == 0) return m.encode(m, in, out);
  const size_t window = size_t{1} << m.dict_bits;
  const size_t max_ahead = threads <= 1 ? 1 : static_cast<size_t>(threads + kSpareChunks);
  // Started with the first chunk that is not the last: a member of one
  // chunk needs no threads.
  std::unique_ptr<Pool> pool;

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
  };
  auto submit = [&](std::unique_ptr<Job> j) {
    while (ahead.size() >= max_ahead) take();
    lengths.push_back(j->data.size() - j->prime);
    Job* raw = j.get();
    ahead.push_back(std::move(j));
    if (threads > 1 && !pool && !raw->last) pool = std::make_unique<Pool>(m, threads);
    if (pool) {
      pool->submit(raw);
    } else {
      run_job(m, *raw);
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
    // Workers may still hold jobs: let them finish before the jobs go.
    if (pool)
      for (auto& j : ahead) pool->wait(j.get());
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
