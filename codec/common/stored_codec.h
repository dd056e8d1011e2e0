// -lh0-: the data as it is.
#pragma once

#include <cstdint>

#include "codec/common/codec.h"

// Copies `in` to `out` up to its end (or `limit` bytes), with the CRC: the
// one copy of stored data, for -lh0- members and for data kept as it is.
CodecResult copy_stored(ByteSource& in, ByteSink& out, uint64_t limit = UINT64_MAX);

namespace stored {

CodecResult encode(const Method& m, ByteSource& in, ByteSink& out);
// Copies original_size bytes; the member must hold at least that many.
CodecResult decode(const Method& m, ByteSource& in, uint64_t compressed_size,
                   uint64_t original_size, ByteSink& out);

}  // namespace stored
