/*
 * Moves data unchanged through one chunked copy loop that also keeps the CRC and byte counts;
 * encode and decode both wrap it.
 */
#include "codec/common/stored_codec.h"

#include <vector>

namespace {
constexpr size_t kChunk = 1 << 16;
}

CodecResult copy_stored(ByteSource& in, ByteSink& out, uint64_t limit) {
  CodecResult r;
  std::vector<uint8_t> buf(kChunk);
  while (r.in_bytes < limit) {
    size_t want = buf.size();
    // Never asks for bytes past limit: with 70000, a full first read of 65536 leaves 4464 to ask
    // for.
    if (limit - r.in_bytes < want) want = static_cast<size_t>(limit - r.in_bytes);
    long n = in.read(buf.data(), want);
    if (n < 0) {
      r.status = CodecStatus::kReadError;
      return r;
    }
    // An early end of input is no error here; decode detects the shortage from out_bytes.
    if (n == 0) break;
    r.crc = crc16_update(r.crc, buf.data(), static_cast<size_t>(n));
    r.in_bytes += static_cast<uint64_t>(n);
    if (!out.put(buf.data(), static_cast<size_t>(n))) {
      r.status = CodecStatus::kWriteError;
      return r;
    }
    // Counted after the put, so a write error leaves out_bytes behind in_bytes.
    r.out_bytes += static_cast<uint64_t>(n);
  }
  return r;
}

namespace stored {

CodecResult encode(const Method&, ByteSource& in, ByteSink& out) { return copy_stored(in, out); }

CodecResult decode(const Method&, ByteSource& in, uint64_t compressed_size,
                   uint64_t original_size, ByteSink& out) {
  if (compressed_size < original_size) {
    CodecResult r;
    r.status = CodecStatus::kDataError;
    return r;
  }
  CodecResult r = copy_stored(in, out, original_size);
  if (r.status == CodecStatus::kOk && r.out_bytes < original_size) r.status = CodecStatus::kDataError;  // member cut short
  return r;
}

}  // namespace stored
