/*
 * Checks crc16_update and crc16_combine against a plain bit-at-a-time reference. Seeded random
 * buffers go through both sides, whole or cut in pieces, so a failure repeats with the same data.
 */
#include <gtest/gtest.h>

#include "codec/common/codec_test_support.h"

namespace {

// Reference for the reflected CRC: each byte enters at the low end, and 0xA001 is the polynomial
// 0x8005 with its bits reversed. The starting value is a parameter so that continued runs can be
// checked too.
uint16_t bitwise_crc_from(uint16_t crc, const codec_test::Bytes& b) {
  for (uint8_t x : b) {
    crc ^= x;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

uint16_t bitwise_crc(const codec_test::Bytes& b) { return bitwise_crc_from(0, b); }

TEST(Crc16, CheckValueAndEmpty) {
  const std::string s = "123456789";
  EXPECT_EQ(crc16_update(0, reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0xBB3D);
  EXPECT_EQ(crc16_update(0, nullptr, 0), 0);
}

TEST(Crc16, MatchesBitwiseDefinitionAndContinues) {
  codec_test::Bytes b = codec_test::random_bytes(1031, 7);
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 100u, 1031u}) {
    codec_test::Bytes part(b.begin(), b.begin() + n);
    EXPECT_EQ(crc16_update(0, part.data(), n), bitwise_crc(part)) << n;
    // Cut 0 makes the first call empty; cut n, reached for n = 3 and 9, makes the second one
    // empty.
    for (size_t cut = 0; cut <= n; cut += 3) {
      uint16_t c = crc16_update(0, part.data(), cut);
      EXPECT_EQ(crc16_update(c, part.data() + cut, n - cut), bitwise_crc(part)) << n << "/" << cut;
    }
  }
}

// Long runs take a folding path: every length around its steps (16, 64
// bytes), at every alignment, continued from a running value, must agree
// with the definition.
TEST(Crc16, WordPathsAgreeOnEveryLengthAndAlignment) {
  codec_test::Bytes b = codec_test::random_bytes(4096 + 64, 9);
  for (size_t off = 0; off < 16; ++off) {
    for (size_t n = 0; n <= 300; ++n) {
      codec_test::Bytes part(b.begin() + off, b.begin() + off + n);
      ASSERT_EQ(crc16_update(0, b.data() + off, n), bitwise_crc(part)) << off << "+" << n;
      // A start of 0 would hide a path that drops the running value.
      ASSERT_EQ(crc16_update(0x5A3C, b.data() + off, n),
                bitwise_crc_from(0x5A3C, part))
          << off << "+" << n;
    }
  }
  for (size_t n : {size_t{1023}, size_t{4096}, size_t{4096 + 63}}) {
    codec_test::Bytes part(b.begin() + 1, b.begin() + 1 + n);
    EXPECT_EQ(crc16_update(0, part.data(), n), bitwise_crc(part)) << n;
  }
  // Runs of one value (all zero, all ones) fold to what the definition gives.
  for (uint8_t v : {uint8_t{0}, uint8_t{0xFF}}) {
    // From 0, zero bytes would leave the register at 0 and prove little, hence the start of
    // 0xFFFF.
    codec_test::Bytes same(1000, v);
    EXPECT_EQ(crc16_update(0xFFFF, same.data(), same.size()), bitwise_crc_from(0xFFFF, same));
  }
}

TEST(Crc16, CombineEqualsTheCrcOfTheWhole) {
  codec_test::Bytes b = codec_test::random_bytes(70000, 8);
  uint16_t whole = crc16_update(0, b.data(), b.size());
  for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{255}, size_t{4096}, size_t{69999},
                     size_t{70000}}) {
    // Both parts start from 0, as crc16_combine expects. Cut 70000 leaves length 0, where its loop
    // does not run and the result is a ^ 0.
    uint16_t a = crc16_update(0, b.data(), cut);
    uint16_t c = crc16_update(0, b.data() + cut, b.size() - cut);
    EXPECT_EQ(crc16_combine(a, c, b.size() - cut), whole) << cut;
  }
}

}  // namespace
