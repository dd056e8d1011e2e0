// Every LZH method on arbitrary data. Byte 0 picks the method (low two bits)
// and the mode: below 0x80 the rest is compressed data, bytes 1..3 the
// claimed original size, and decoding must stop within that size without
// reading past the compressed size; from 0x80 the rest is plain data that
// must come back unchanged through encode and decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/common/codec.h"

namespace {

const char* const kMethods[] = {"-lh0-", "-lh5-", "-lh6-", "-lh7-"};

class MemorySink : public ByteSink {
 public:
  explicit MemorySink(uint64_t limit) : limit_(limit) {}
  bool put(const uint8_t* data, size_t n) override {
    if (bytes.size() + n > limit_) abort();  // more than it was asked for
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }
  std::vector<uint8_t> bytes;

 private:
  uint64_t limit_;
};

void decode_claimed(const Method& m, const uint8_t* data, size_t size) {
  if (size < 4) return;
  uint64_t original = data[1] | (data[2] << 8) | (static_cast<uint64_t>(data[3] & 0x03) << 16);
  const uint8_t* packed = data + 4;
  size_t packed_size = size - 4;
  // Claim a compressed size a little short of the bytes there, sometimes.
  uint64_t claimed = (data[0] & 0x40) && packed_size > 8 ? packed_size - 8 : packed_size;
  MemorySource in(packed, packed_size);
  MemorySink out(original);
  CodecResult r = m.decode(m, in, claimed, original, out);
  if (in.pos() > claimed) abort();  // read past the member
  if (r.out_bytes != out.bytes.size()) abort();
  if (r.status == CodecStatus::kOk) {
    if (out.bytes.size() != original) abort();
    uint16_t crc = crc16_update(0, out.bytes.data(), out.bytes.size());
    if (crc != r.crc) abort();
  } else if (r.status != CodecStatus::kDataError && r.status != CodecStatus::kReadError) {
    abort();
  }
}

void round_trip(const Method& m, const uint8_t* data, size_t size) {
  MemorySource plain(data, size);
  MemorySink packed(UINT64_MAX);
  CodecResult e = m.encode(m, plain, packed);
  if (e.status != CodecStatus::kOk || e.in_bytes != size || e.out_bytes != packed.bytes.size()) abort();
  if (e.crc != crc16_update(0, data, size)) abort();
  MemorySource in(packed.bytes.data(), packed.bytes.size());
  MemorySink out(size);
  CodecResult d = m.decode(m, in, packed.bytes.size(), size, out);
  if (d.status != CodecStatus::kOk || d.crc != e.crc) abort();
  if (out.bytes.size() != size || (size && std::memcmp(out.bytes.data(), data, size) != 0)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const Method* m = find_method(kMethods[data[0] & 3]);
  if (m == nullptr) abort();
  if (data[0] & 0x80) {
    // Long inputs make the matcher slide its window: repeat the data, now
    // and then (it is slow).
    if ((data[0] & 0x7C) == 0x7C && size > 1) {
      std::vector<uint8_t> big;
      while (big.size() < 140000) big.insert(big.end(), data + 1, data + size);
      round_trip(*m, big.data(), big.size());
    } else {
      round_trip(*m, data + 1, size - 1);
    }
  } else {
    decode_claimed(*m, data, size);
  }
  return 0;
}
