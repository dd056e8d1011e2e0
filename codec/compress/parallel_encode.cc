#include "codec/compress/parallel_encode.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "codec/compress/bit_joiner.h"
#include "codec/compress/chunk_pool.h"

namespace {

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

// Without a pool every chunk is coded on the caller's thread; with `threads`
// > 1 a pool of its own is made when the first chunk that is not the last
// is handed over, so that a member of one chunk needs no threads.
CodecResult encode_chunks(const Method& m, ByteSource& in, ByteSink& out, ChunkPool* shared,
                          uint64_t rank, int threads) {
  if (m.dict_bits == 0) return m.encode(m, in, out);
  const size_t window = size_t{1} << m.dict_bits;
  std::unique_ptr<ChunkPool> own;
  // Ends before `own` goes.
  std::optional<PoolMember> pool;
  if (shared) pool.emplace(*shared);

  CodecResult r;
  BitJoiner joiner(out);
  std::deque<std::unique_ptr<ChunkJob>> ahead;  // in stream order
  // Chunk lengths in stream order, for combining the CRCs.
  std::deque<uint64_t> lengths;
  auto take = [&] {
    ChunkJob* j = ahead.front().get();
    if (pool) pool->wait(j);
    joiner.append(j->out.data(), j->bits);
    r.crc = crc16_combine(r.crc, j->crc, lengths.front());
    lengths.pop_front();
    ahead.pop_front();
    if (pool) pool->release();
  };
  auto submit = [&](std::unique_ptr<ChunkJob> j) {
    if (!pool && threads > 1 && !j->last) {
      // This thread runs chunks too while it waits.
      own = std::make_unique<ChunkPool>(threads - 1, static_cast<size_t>(threads) + kSpareChunks);
      pool.emplace(*own);
    }
    if (pool) {
      while (!pool->reserve(ahead.empty() ? nullptr : ahead.front().get())) take();
    } else {
      while (!ahead.empty()) take();
    }
    j->method = &m;
    j->rank = rank;
    lengths.push_back(j->data.size() - j->prime);
    ChunkJob* raw = j.get();
    ahead.push_back(std::move(j));
    if (pool) {
      pool->submit(raw);
    } else {
      raw->run();
      raw->done = true;
    }
  };

  auto cur = std::make_unique<ChunkJob>();
  bool ok = read_full(in, cur->data, kParallelChunkBytes);
  uint64_t read_bytes = cur->data.size();
  bool eof = cur->data.size() < kParallelChunkBytes;
  while (ok && !eof && joiner.ok()) {
    auto next = std::make_unique<ChunkJob>();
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

CodecResult encode_parallel(const Method& m, ByteSource& in, ByteSink& out, int threads) {
  return encode_chunks(m, in, out, nullptr, 0, threads);
}

CodecResult encode_parallel(const Method& m, ByteSource& in, ByteSink& out, ChunkPool& pool,
                            uint64_t rank) {
  return encode_chunks(m, in, out, &pool, rank, 0);
}
