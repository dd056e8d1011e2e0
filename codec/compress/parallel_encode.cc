#include "codec/compress/parallel_encode.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "codec/compress/bit_joiner.h"
#include "codec/compress/chunk_pool.h"

namespace {

// Reads until n bytes or the end; false on a read error.
bool read_full(ByteSource& in, ChunkBytes& v, size_t n) {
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

// A chunk handed over, with the length of its own bytes (its input is
// gone once coded), for combining the CRCs.
struct Ahead {
  std::unique_ptr<ChunkJob> job;
  uint64_t len = 0;
};

// Without a pool every chunk is coded on the caller's thread; with `threads`
// > 1 a pool of its own is made when the first chunk that is not the last
// is handed over, so that a member of one chunk needs no threads. On a pool
// the chunks' bits are joined and written on a thread of the member's own,
// so that the caller only reads: reading, joining and writing on one thread
// kept the pool's threads waiting for a large file.
CodecResult encode_chunks(const Method& m, ByteSource& in, ByteSink& out, ChunkPool* shared,
                          uint64_t rank, int threads) {
  if (m.dict_bits == 0) return m.encode(m, in, out);
  const size_t window = size_t{1} << m.dict_bits;
  std::unique_ptr<ChunkPool> own;
  // Ends before `own` goes, after the joining thread.
  std::optional<PoolMember> pool;
  if (shared) pool.emplace(*shared);

  CodecResult r;
  BitJoiner joiner(out);
  std::atomic<bool> sink_failed{false};
  auto join_one = [&](Ahead& a) {
    ChunkJob* j = a.job.get();
    if (pool) pool->wait(j);
    joiner.append(j->out.data(), j->bits);
    r.crc = crc16_combine(r.crc, j->crc, a.len);
    if (!joiner.ok()) sink_failed = true;
    if (pool) pool->release(j);
  };

  // Chunks on the pool, in stream order, for the joining thread.
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Ahead> ahead;
  bool closed = false;
  std::thread joining;
  auto join_all = [&] {
    std::unique_lock<std::mutex> l(mu);
    for (;;) {
      cv.wait(l, [&] { return closed || !ahead.empty(); });
      if (ahead.empty()) return;
      // A deque's elements stay put while others are pushed behind them.
      Ahead& a = ahead.front();
      l.unlock();
      join_one(a);
      l.lock();
      ahead.pop_front();
    }
  };
  auto stop_joining = [&] {
    if (!joining.joinable()) return;
    {
      std::lock_guard<std::mutex> l(mu);
      closed = true;
    }
    cv.notify_one();
    joining.join();
  };
  // Joined on every way out, before the jobs and the pool go.
  struct JoinAtEnd {
    std::function<void()> f;
    ~JoinAtEnd() { f(); }
  } join_at_end{stop_joining};

  // Without a pool the buffers of the chunk just joined serve the next.
  std::unique_ptr<ChunkJob> spare;
  auto new_job = [&] {
    if (pool) return pool->new_job();
    auto j = std::make_unique<ChunkJob>();
    if (spare) {
      j->data = std::move(spare->data);
      j->data.clear();
      j->out = std::move(spare->out);
      spare.reset();
    }
    return j;
  };
  auto submit = [&](std::unique_ptr<ChunkJob> j) {
    if (!pool && threads > 1 && !j->last) {
      // This thread runs chunks too while it waits.
      own = std::make_unique<ChunkPool>(threads - 1, static_cast<size_t>(threads) + kSpareChunks);
      pool.emplace(*own);
    }
    j->method = &m;
    j->rank = rank;
    Ahead a{std::move(j), 0};
    a.len = a.job->data.size() - a.job->prime;
    if (!pool) {
      a.job->run();
      a.job->done = true;
      join_one(a);
      spare = std::move(a.job);
      return;
    }
    if (!joining.joinable()) joining = std::thread(join_all);
    pool->reserve(nullptr);
    ChunkJob* raw = a.job.get();
    {
      std::lock_guard<std::mutex> l(mu);
      ahead.push_back(std::move(a));
    }
    cv.notify_one();
    pool->submit(raw);
  };

  auto cur = new_job();
  cur->data.reserve(kParallelChunkBytes);
  bool ok = read_full(in, cur->data, kParallelChunkBytes);
  uint64_t read_bytes = cur->data.size();
  bool eof = cur->data.size() < kParallelChunkBytes;
  while (ok && !eof && !sink_failed) {
    auto next = new_job();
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
  if (!ok || sink_failed) {
    // The joining thread waits for every chunk handed over before the jobs go.
    stop_joining();
    r.status = ok ? CodecStatus::kWriteError : CodecStatus::kReadError;
    return r;
  }
  cur->last = true;
  submit(std::move(cur));
  stop_joining();
  bool wrote = joiner.finish();
  r.out_bytes = joiner.bytes_out();
  if (!wrote) r.status = CodecStatus::kWriteError;
  return r;
}

}  // namespace

CodecResult encode_parallel(const Method& m, ByteSource& in, ByteSink& out, int threads) {
  return encode_chunks(m, in, out, nullptr, 0, threads);
}

CodecResult encode_parallel(const Method& m, ByteSource& in, ByteSink& out, ChunkPool& pool,
                            uint64_t rank) {
  return encode_chunks(m, in, out, &pool, rank, 0);
}
