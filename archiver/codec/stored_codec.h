// -lh0-: the data as it is.
#pragma once

#include "archiver/codec/codec.h"

namespace stored {

CodecResult encode(const Method& m, ByteSource& in, ByteSink& out);
// Copies original_size bytes; the member must hold at least that many.
CodecResult decode(const Method& m, ByteSource& in, uint64_t compressed_size,
                   uint64_t original_size, ByteSink& out);

}  // namespace stored
