/*
 * Decodes one member from a byte source into a sink and reduces codec status, size and CRC to one
 * outcome. The source may be live, or a LoadedSource replaying what load_packed read earlier.
 * LoadedSource holds only a reference, so the LoadedData must outlive it.
 */
#include "lzh/member_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>

DecodeOutcome decode_member(const MemberHeader& h, ByteSource& in, ByteSink& out) {
  CodecResult r;
  if (h.method == "-lh0-") {
    if (h.packed_size != h.original_size) return DecodeOutcome::kDataError;
    r = copy_stored(in, out, h.original_size);
    if (r.status == CodecStatus::kOk && r.out_bytes != h.original_size) return DecodeOutcome::kDataError;
  } else if (is_directory_method(h.method)) {
    // Returns before the CRC check, with nothing read from `in` or put to `out`.
    return DecodeOutcome::kOk;
  } else {
    const Method* m = find_method(h.method);
    if (!m || !m->decode) return DecodeOutcome::kUnknownMethod;
    r = m->decode(*m, in, h.packed_size, h.original_size, out);
    // A wrong length with an otherwise good status is a data error, whatever the CRC says.
    if (r.status == CodecStatus::kOk && r.out_bytes != h.original_size) return DecodeOutcome::kDataError;
  }
  switch (r.status) {
    case CodecStatus::kOk: break;
    case CodecStatus::kReadError: return DecodeOutcome::kReadError;
    case CodecStatus::kWriteError: return DecodeOutcome::kWriteError;
    case CodecStatus::kDataError: return DecodeOutcome::kDataError;
  }
  // Without a header CRC, the size check alone decides.
  return !h.has_crc || r.crc == h.crc ? DecodeOutcome::kOk : DecodeOutcome::kCrcError;
}

const char* decode_outcome_text(DecodeOutcome o) {
  switch (o) {
    case DecodeOutcome::kOk: return "ok";
    case DecodeOutcome::kUnknownMethod: return "unknown method";
    case DecodeOutcome::kDataError: return "data error";
    case DecodeOutcome::kCrcError: return "CRC error";
    case DecodeOutcome::kWriteError: return "write error";
    case DecodeOutcome::kReadError: return "read error";
  }
  return "";
}

LoadedData load_packed(ByteSource& in, uint64_t packed_size) {
  LoadedData d;
  d.bytes.resize(static_cast<size_t>(packed_size));
  size_t got = 0;
  while (got < d.bytes.size()) {
    // With the 65536-byte chunk, 150000 bytes are asked for as 65536, 65536 and 18928 if no read
    // falls short.
    long n = in.read(d.bytes.data() + got, std::min(d.bytes.size() - got, kCopyChunk));
    if (n < 0) d.read_error = true;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // Cuts the unfilled tail, so size() counts only bytes really read.
  d.bytes.resize(got);
  return d;
}

long LoadedSource::read(uint8_t* buf, size_t n) {
  const size_t left = d_.bytes.size() - at_;
  // The error waits until the bytes before it are used up, then repeats on each call.
  if (left == 0) return d_.read_error ? -1 : 0;
  n = std::min(n, left);
  std::memcpy(buf, d_.bytes.data() + at_, n);
  at_ += n;
  return static_cast<long>(n);
}
