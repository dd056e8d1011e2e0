#include <gtest/gtest.h>

#include "codec/common/codec_test_support.h"

namespace {

uint16_t bitwise_crc(const codec_test::Bytes& b) {
  uint16_t crc = 0;
  for (uint8_t x : b) {
    crc ^= x;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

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
    for (size_t cut = 0; cut <= n; cut += 3) {
      uint16_t c = crc16_update(0, part.data(), cut);
      EXPECT_EQ(crc16_update(c, part.data() + cut, n - cut), bitwise_crc(part)) << n << "/" << cut;
    }
  }
}

TEST(Crc16, CombineEqualsTheCrcOfTheWhole) {
  codec_test::Bytes b = codec_test::random_bytes(70000, 8);
  uint16_t whole = crc16_update(0, b.data(), b.size());
  for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{255}, size_t{4096}, size_t{69999},
                     size_t{70000}}) {
    uint16_t a = crc16_update(0, b.data(), cut);
    uint16_t c = crc16_update(0, b.data() + cut, b.size() - cut);
    EXPECT_EQ(crc16_combine(a, c, b.size() - cut), whole) << cut;
  }
}

}  // namespace
