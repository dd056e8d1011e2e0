#include <array>

#include "codec/common/codec.h"

namespace {

// Slicing by sixteen: table k gives the CRC of a byte followed by k zero bytes.
constexpr int kSlices = 16;
constexpr std::array<std::array<uint16_t, 256>, kSlices> make_tables() {
  std::array<std::array<uint16_t, 256>, kSlices> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
    t[0][i] = c;
  }
  for (int i = 0; i < 256; ++i) {
    for (int k = 1; k < kSlices; ++k) {
      uint16_t c = t[k - 1][i];
      t[k][i] = static_cast<uint16_t>((c >> 8) ^ t[0][c & 0xFF]);
    }
  }
  return t;
}

constexpr auto kTables = make_tables();

}  // namespace

uint16_t crc16_update(uint16_t crc, const uint8_t* data, size_t n) {
  uint32_t c = crc;
  while (n >= 16) {
    c ^= static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8);
    c = kTables[15][c & 0xFF] ^ kTables[14][(c >> 8) & 0xFF] ^ kTables[13][data[2]] ^
        kTables[12][data[3]] ^ kTables[11][data[4]] ^ kTables[10][data[5]] ^
        kTables[9][data[6]] ^ kTables[8][data[7]] ^ kTables[7][data[8]] ^ kTables[6][data[9]] ^
        kTables[5][data[10]] ^ kTables[4][data[11]] ^ kTables[3][data[12]] ^
        kTables[2][data[13]] ^ kTables[1][data[14]] ^ kTables[0][data[15]];
    data += 16;
    n -= 16;
  }
  while (n--) c = (c >> 8) ^ kTables[0][(c ^ *data++) & 0xFF];
  return static_cast<uint16_t>(c);
}

uint16_t crc16_combine(uint16_t crc_a, uint16_t crc_b, uint64_t len_b) {
  // Running CRC through zero bytes is linear in the CRC register: one zero
  // byte is a 16x16 bit matrix, kept as the images of the 16 unit vectors.
  using Op = std::array<uint16_t, 16>;
  auto apply = [](const Op& op, uint16_t v) {
    uint16_t r = 0;
    for (int i = 0; i < 16; ++i)
      if (v >> i & 1) r = static_cast<uint16_t>(r ^ op[i]);
    return r;
  };
  Op op;
  const uint8_t zero = 0;
  for (int i = 0; i < 16; ++i) op[i] = crc16_update(static_cast<uint16_t>(1u << i), &zero, 1);
  uint16_t v = crc_a;
  while (len_b) {
    if (len_b & 1) v = apply(op, v);
    Op sq;
    for (int i = 0; i < 16; ++i) sq[i] = apply(op, op[i]);
    op = sq;
    len_b >>= 1;
  }
  return static_cast<uint16_t>(v ^ crc_b);
}
