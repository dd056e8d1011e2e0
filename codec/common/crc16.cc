#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

namespace {

uint32_t crc16_tables(uint32_t c, const uint8_t* data, size_t n) {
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
  return c;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARBEL_CRC16_CLMUL 1

// Carry-less multiplication folds the input into 128 bits congruent to it
// modulo the polynomial; the tables then finish those 16 bytes and the
// tail. Bits are reflected (byte 0's bit 0 is the highest power), so a
// product of two 64-bit halves comes out one power too high: the constants
// are x^(e-1) mod P for a shift by x^e.
constexpr uint32_t kPoly = 0x18005;  // x^16 + x^15 + x^2 + 1

constexpr uint64_t x_pow_mod_reflected(int e) {
  uint32_t r = 1;
  for (int i = 0; i < e; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= kPoly;
  }
  uint64_t v = 0;  // bit 63 - d holds x^d
  for (int d = 0; d < 16; ++d)
    if (r >> d & 1) v |= uint64_t{1} << (63 - d);
  return v;
}

// Folding 128 bits forward over `bits` more: the low half (the higher
// powers) moves by bits + 64, the high half by bits.
struct FoldConstants {
  uint64_t lo, hi;
};
constexpr FoldConstants fold_by(int bits) {
  return {x_pow_mod_reflected(bits + 64 - 1), x_pow_mod_reflected(bits - 1)};
}
constexpr FoldConstants kFold128 = fold_by(128);
constexpr FoldConstants kFold512 = fold_by(512);

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i v, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x00), _mm_clmulepi64_si128(v, k, 0x11));
}

// Shorter input goes to the tables alone.
constexpr size_t kClmulFrom = 64;

// n >= kClmulFrom.
__attribute__((target("pclmul,sse2"))) uint32_t crc16_clmul(uint32_t c, const uint8_t* data,
                                                            size_t n) {
  auto load = [](const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128.hi),
                                      static_cast<long long>(kFold128.lo));
  __m128i v0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i v1 = load(data + 16), v2 = load(data + 32), v3 = load(data + 48);
  data += 64;
  n -= 64;
  // Four lanes, 64 bytes apart, hide the multiplier's latency.
  if (n >= 64) {
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512.hi),
                                        static_cast<long long>(kFold512.lo));
    do {
      v0 = _mm_xor_si128(fold(v0, k512), load(data));
      v1 = _mm_xor_si128(fold(v1, k512), load(data + 16));
      v2 = _mm_xor_si128(fold(v2, k512), load(data + 32));
      v3 = _mm_xor_si128(fold(v3, k512), load(data + 48));
      data += 64;
      n -= 64;
    } while (n >= 64);
  }
  v1 = _mm_xor_si128(fold(v0, k128), v1);
  v2 = _mm_xor_si128(fold(v1, k128), v2);
  __m128i v = _mm_xor_si128(fold(v2, k128), v3);
  while (n >= 16) {
    v = _mm_xor_si128(fold(v, k128), load(data));
    data += 16;
    n -= 16;
  }
  alignas(16) uint8_t rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), v);
  return crc16_tables(crc16_tables(0, rest, 16), data, n);
}

bool have_clmul() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return yes;
}
#endif

}  // namespace

uint16_t crc16_update(uint16_t crc, const uint8_t* data, size_t n) {
#ifdef ZARBEL_CRC16_CLMUL
  if (n >= kClmulFrom && have_clmul()) return static_cast<uint16_t>(crc16_clmul(crc, data, n));
#endif
  return static_cast<uint16_t>(crc16_tables(crc, data, n));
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
