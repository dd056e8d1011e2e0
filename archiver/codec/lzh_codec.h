// The LZ77 + Huffman methods (-lh5-, -lh6-, -lh7-); the window comes from
// Method::dict_bits. Used through the method table.
#pragma once

#include "archiver/codec/codec.h"

namespace lzh {

CodecResult encode(const Method& m, ByteSource& in, ByteSink& out);
CodecResult decode(const Method& m, ByteSource& in, uint64_t compressed_size,
                   uint64_t original_size, ByteSink& out);

}  // namespace lzh
