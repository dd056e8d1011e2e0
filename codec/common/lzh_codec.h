// The LZ77 + Huffman methods (-lh5-, -lh6-, -lh7-); the window comes from
// Method::dict_bits. Used through the method table.
#pragma once

#include <cstddef>
#include <vector>

#include "codec/common/codec.h"

namespace lzh {

CodecResult encode(const Method& m, ByteSource& in, ByteSink& out);
CodecResult decode(const Method& m, ByteSource& in, uint64_t compressed_size,
                   uint64_t original_size, ByteSink& out);

// Codes data[prime, n) as whole blocks appended to `out`; data[0, prime)
// only gives matches something to reach back into. With `last` the blocks
// close a stream exactly as encode() would close it; otherwise they stop at a
// block boundary and more blocks must follow. Returns the bits written; out
// gets them padded with zeros to a whole byte.
uint64_t encode_run(const Method& m, const uint8_t* data, size_t prime, size_t n, bool last,
                    std::vector<uint8_t>& out);
// The same, reading the data from `in` (prime at most the window); the
// coder reads each byte once, in order.
uint64_t encode_run(const Method& m, ByteSource& in, size_t prime, bool last,
                    std::vector<uint8_t>& out);

}  // namespace lzh
