// One member's data compressed on several threads. The data is cut into
// chunks of kParallelChunkBytes (the last one takes the remainder, so it is
// kParallelChunkBytes..2*kParallelChunkBytes-1 long); each chunk is coded as
// whole blocks, primed with the window of data before it, and the chunks'
// bits are joined into one stream. Where the cuts fall depends on the data
// alone, so the stream is the same for every thread count; data shorter than
// two chunks gives exactly what Method::encode gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "codec/common/codec.h"

constexpr size_t kParallelChunkBytes = size_t{1} << 20;

// The chunks of every member being coded at one time, coded by the pool's
// threads and by any thread that calls help(): a member that starts while
// others are coded gets the same threads, not what is left of them. Chunks
// of a lower rank go first. The pool has `threads` threads of its own, and
// one more for each member of the most it has coded at one time, since the
// caller of encode_parallel only reads and joins. `max_chunks` bounds the chunks
// handed over and not yet joined, over all members. `wake`, when set, is
// called (without the pool's lock) whenever a chunk is queued, for helpers
// that sleep elsewhere.
class ChunkPool {
 public:
  ChunkPool(int threads, size_t max_chunks, std::function<void()> wake = nullptr);
  ~ChunkPool();
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  // Codes one queued chunk on the calling thread; false when none waits.
  bool help();
  bool has_queued() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Like m.encode(m, in, out), running chunk jobs on `threads` threads
// besides the caller's (<= 1: all on the caller's thread). Reading and
// writing stay on the caller's thread. `size_hint` is the expected size;
// the data read decides. Memory holds about threads + 2 chunks (with their
// windows and output) at a time. -lh0- is passed to m.encode.
CodecResult encode_parallel(const Method& m, ByteSource& in, uint64_t size_hint, ByteSink& out,
                            int threads);

// The same on a shared pool, the chunks of this member under `rank`;
// besides the pool's chunks, each caller holds two of its own while it reads.
CodecResult encode_parallel(const Method& m, ByteSource& in, uint64_t size_hint, ByteSink& out,
                            ChunkPool& pool, uint64_t rank);

// Chunks a pool keeps in hand beyond one per coding thread.
constexpr size_t kSpareChunks = 2;

// The CRC of A followed by B from crc(A), crc(B) and B's length.
uint16_t crc16_combine(uint16_t crc_a, uint16_t crc_b, uint64_t len_b);
