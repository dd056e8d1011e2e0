/*
 * Copies member data unchanged in pieces of up to 64 KiB, keeping byte counts and a CRC. Encoding
 * runs until the source reports its end, while decoding is bounded by the original size and treats
 * an earlier end as a data error. Both count a piece as input before writing it, so after a failed
 * write in_bytes and crc include a piece that out_bytes does not.
 */
#include "archiver/codec/stored_codec.h"

#include <vector>

namespace stored {

namespace {
constexpr size_t kChunk = 1 << 16;
}

CodecResult encode(const Method&, ByteSource& in, ByteSink& out) {
  CodecResult r;
  std::vector<uint8_t> buf(kChunk);
  for (;;) {
    long got = in.read(buf.data(), buf.size());
    if (got < 0) {
      r.status = CodecStatus::kReadError;
      return r;
    }
    if (got == 0) return r;
    size_t n = static_cast<size_t>(got);
    r.in_bytes += n;
    r.crc = crc16_update(r.crc, buf.data(), n);
    if (!out.put(buf.data(), n)) {
      r.status = CodecStatus::kWriteError;
      return r;
    }
    r.out_bytes += n;
  }
}

CodecResult decode(const Method&, ByteSource& in, uint64_t compressed_size,
                   uint64_t original_size, ByteSink& out) {
  CodecResult r;
  if (compressed_size < original_size) {
    r.status = CodecStatus::kDataError;
    return r;
  }
  std::vector<uint8_t> buf(kChunk);
  uint64_t left = original_size;
  while (left > 0) {
    // With 70000 bytes left, at most 65536 are asked for, then the rest, so nothing beyond
    // original_size is read.
    size_t want = left < buf.size() ? static_cast<size_t>(left) : buf.size();
    long got = in.read(buf.data(), want);
    if (got < 0) {
      r.status = CodecStatus::kReadError;
      return r;
    }
    if (got == 0) {
      r.status = CodecStatus::kDataError;  // member cut short
      return r;
    }
    size_t n = static_cast<size_t>(got);
    r.in_bytes += n;
    left -= n;
    r.crc = crc16_update(r.crc, buf.data(), n);
    if (!out.put(buf.data(), n)) {
      r.status = CodecStatus::kWriteError;
      return r;
    }
    r.out_bytes += n;
  }
  return r;
}

}  // namespace stored
