// Tests write members of known bytes through the writer's own calls: the
// bytes as a -lh0- member, as "a" writes a file that does not shrink.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/common/codec.h"
#include "lzh/archive_writer.h"

namespace lzh_test {

inline AddOutcome add_stored_bytes(ArchiveWriter& w, const MemberInfo& m, const std::vector<uint8_t>& bytes) {
  CodecResult r;
  r.in_bytes = r.out_bytes = bytes.size();
  r.crc = crc16_update(0, bytes.data(), bytes.size());
  return w.add_compressed(m, "-lh0-", r, bytes.size(),
                          [&](BinaryWriter& out) { return out.write(bytes.data(), bytes.size()); });
}

}  // namespace lzh_test
