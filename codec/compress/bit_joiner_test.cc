#include "codec/compress/bit_joiner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct VectorSink : ByteSink {
  std::vector<uint8_t> bytes;
  size_t puts = 0;
  bool put(const uint8_t* p, size_t n) override {
    bytes.insert(bytes.end(), p, p + n);
    ++puts;
    return true;
  }
};

// Pieces of every length from none to past the join buffer, at every
// offset within a byte, join as a bit-by-bit copy would join them.
TEST(BitJoiner, JoinsAsBitByBit) {
  std::mt19937 rng(17);
  const uint64_t lengths[] = {0, 1, 3, 7, 8, 9, 63, 64, 65, 71, 500, 4096 * 8 + 5, 70000 * 8, 70000 * 8 + 3, 12};
  for (int lead = 0; lead < 8; ++lead) {
    SCOPED_TRACE(lead);
    VectorSink sink;
    BitJoiner j(sink);
    std::vector<bool> want;
    std::vector<uint8_t> first(1, static_cast<uint8_t>(rng()));
    j.append(first.data(), static_cast<uint64_t>(lead));
    for (int b = 0; b < lead; ++b) want.push_back((first[0] >> (7 - b)) & 1);
    for (uint64_t nbits : lengths) {
      std::vector<uint8_t> piece((nbits + 7) / 8 + 1);
      for (uint8_t& c : piece) c = static_cast<uint8_t>(rng());
      j.append(piece.data(), nbits);
      for (uint64_t b = 0; b < nbits; ++b) want.push_back((piece[b / 8] >> (7 - b % 8)) & 1);
    }
    ASSERT_TRUE(j.finish());
    std::vector<uint8_t> packed((want.size() + 7) / 8, 0);
    for (size_t b = 0; b < want.size(); ++b)
      if (want[b]) packed[b / 8] |= static_cast<uint8_t>(0x80 >> (b % 8));
    EXPECT_EQ(sink.bytes, packed);
    EXPECT_EQ(j.bytes_out(), packed.size());
  }
}

// A sink that fails stops the joiner, and it says so.
TEST(BitJoiner, SinkFailureIsReported) {
  struct Failing : ByteSink {
    bool put(const uint8_t*, size_t) override { return false; }
  } sink;
  BitJoiner j(sink);
  std::vector<uint8_t> big(200000, 0x5A);
  j.append(big.data(), big.size() * 8);
  EXPECT_FALSE(j.ok());
  EXPECT_FALSE(j.finish());
  EXPECT_EQ(j.bytes_out(), 0u);
}

}  // namespace
