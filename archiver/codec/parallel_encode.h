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

#include "archiver/codec/codec.h"

constexpr size_t kParallelChunkBytes = size_t{1} << 20;

// Like m.encode(m, in, out), running chunk jobs on `threads` threads (<= 1:
// all on the caller's thread). Reading and writing stay on the caller's
// thread. `size_hint` is the expected size; the data read decides. Memory
// holds about threads + 2 chunks (with their windows and output) at a time.
// -lh0- is passed to m.encode.
CodecResult encode_parallel(const Method& m, ByteSource& in, uint64_t size_hint, ByteSink& out,
                            int threads);

// The CRC of A followed by B from crc(A), crc(B) and B's length.
uint16_t crc16_combine(uint16_t crc_a, uint16_t crc_b, uint64_t len_b);
