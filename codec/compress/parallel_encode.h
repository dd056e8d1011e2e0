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

#include "codec/common/codec.h"

constexpr size_t kParallelChunkBytes = size_t{1} << 20;

class ChunkPool;  // chunk_pool.h

// Like m.encode(m, in, out), running chunk jobs on `threads` threads
// besides the caller's (<= 1: all on the caller's thread). Reading stays on
// the caller's thread; once chunks go to threads, `out` is written from a
// thread the call starts and ends before it returns, sharing the caller's
// descriptors. Memory holds about threads + 2 chunks (with their windows
// and output) at a time. -lh0- is passed to m.encode.
CodecResult encode_parallel(const Method& m, ByteSource& in, ByteSink& out, int threads);

// The same on a shared pool, the chunks of this member under `rank`
// (`out` is written as above); besides the pool's chunks, each caller holds
// two of its own while it reads.
CodecResult encode_parallel(const Method& m, ByteSource& in, ByteSink& out, ChunkPool& pool,
                            uint64_t rank);
