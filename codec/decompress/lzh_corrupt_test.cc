// Malformed streams: hand-made ones for each rule a decoder must enforce, then
// truncations and random damage of good streams. Every one must end in
// kDataError, or for damage that happens to stay decodable, the full size with
// a CRC that tells the caller; never a read outside the member.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "codec/common/bit_writer.h"
#include "codec/common/codec_test_support.h"

namespace {

using codec_test::Bytes;

// Builds a -lh5- stream from (value, width) fields.
Bytes bits(std::initializer_list<std::pair<uint32_t, int>> fields) {
  codec_test::MemSink sink;
  lzh::BitWriter w(sink);
  for (auto [v, n] : fields) w.put(v, n);
  w.finish();
  // Long enough that running out of bits is not what fails.
  sink.bytes.resize(sink.bytes.size() + 16, 0);
  return sink.bytes;
}

struct Bad {
  const char* name;
  Bytes stream;
  uint64_t size;
};

// Fields: count(16), temp table, C table, position table (PBIT 4), tokens.
// The baseline uses the one-symbol forms: temp 0,0; C single 'A'; position 0,0.
std::vector<Bad> bad_streams() {
  std::vector<Bad> v;
  v.push_back({"valid baseline", bits({{1, 16}, {0, 5}, {0, 5}, {0, 9}, {'A', 9}, {0, 4}, {0, 4}}), 1});
  v.push_back({"zero token count", bits({{0, 16}, {0, 5}, {0, 5}, {0, 9}, {'A', 9}, {0, 4}, {0, 4}}), 1});
  v.push_back({"temp single symbol out of range", bits({{1, 16}, {0, 5}, {19, 5}, {0, 9}, {'A', 9}, {0, 4}, {0, 4}}), 1});
  v.push_back({"temp count too big", bits({{1, 16}, {20, 5}}), 1});
  v.push_back({"C single symbol out of range", bits({{1, 16}, {0, 5}, {0, 5}, {0, 9}, {510, 9}, {0, 4}, {0, 4}}), 1});
  v.push_back({"C count too big", bits({{1, 16}, {0, 5}, {3, 5}, {511, 9}}), 1});
  v.push_back({"position single symbol out of range", bits({{1, 16}, {0, 5}, {0, 5}, {0, 9}, {'A', 9}, {0, 4}, {14, 4}}), 1});
  v.push_back({"position count too big", bits({{1, 16}, {0, 5}, {0, 5}, {0, 9}, {'A', 9}, {15, 4}}), 1});
  // Temp lengths 1, 1, 0, (skip 0), 1.
  v.push_back({"temp code over-subscribed", bits({{1, 16}, {4, 5}, {1, 3}, {1, 3}, {0, 3}, {0, 2}, {1, 3}}), 1});
  // n = 5, three lengths, then a skip of 3 zeros would end at 6.
  v.push_back({"temp skip field past n", bits({{1, 16}, {5, 5}, {1, 3}, {2, 3}, {3, 3}, {3, 2}}), 1});
  // 111, ten ones, a zero: length 17.
  v.push_back({"temp length over 16", bits({{1, 16}, {3, 5}, {7, 3}, {0x3FF, 10}, {1, 1}, {0, 1}}), 1});
  // Temp single symbol 1 (zero run of 3 + 4 bits) in a C table of n = 2.
  v.push_back({"C zero run past n", bits({{1, 16}, {0, 5}, {1, 5}, {2, 9}, {0, 4}}), 1});
  // Temp symbols 3 and 4 (C lengths 1 and 2), each code 1 bit; C lengths {1, 2}.
  v.push_back({"C code incomplete", bits({{1, 16}, {5, 5}, {0, 3}, {0, 3}, {0, 3}, {0, 2}, {1, 3}, {1, 3},
                                          {2, 9}, {0, 1}, {1, 1}, {0, 4}, {0, 4}, {0, 1}}), 1});
  // C single 256 (length 3), position single 0 (distance 1) as the first token.
  v.push_back({"match before start", bits({{1, 16}, {0, 5}, {0, 5}, {0, 9}, {256, 9}, {0, 4}, {0, 4}}), 3});
  return v;
}

TEST(Corrupt, HandMadeStreamsAreRejected) {
  const Method* m = find_method("-lh5-");
  for (const Bad& b : bad_streams()) {
    SCOPED_TRACE(b.name);
    codec_test::Bytes out;
    CodecResult r = codec_test::decode_with(*m, b.stream, b.size, &out);
    if (std::string(b.name) == "valid baseline") {
      EXPECT_EQ(r.status, CodecStatus::kOk);
      EXPECT_EQ(out, Bytes{'A'});
    } else {
      EXPECT_EQ(r.status, CodecStatus::kDataError);
    }
  }
}

TEST(Corrupt, NoMatchMayReachBeforeTheStart) {
  // One block: literal 'x' then matches of length 3 with distance 1 and 2.
  // Symbols: C {'x', 256} both length 1; position {0, 1} both length 1.
  const Method* m = find_method("-lh5-");
  auto stream = [](uint32_t second_pc) {
    // temp: symbols 3 (length 1) and 2 (long zero run), lengths 1 each: n = 4: 0,0,1 skip 0, 1
    return bits({{3, 16}, {4, 5}, {0, 3}, {0, 3}, {1, 3}, {0, 2}, {1, 3},
                 // C: n = 257: 'x' at 120 -> run 120 (sym 2 + 9 bits: 100), len1, run 135, len1
                 {257, 9}, {0, 1}, {100, 9}, {1, 1}, {0, 1}, {115, 9}, {1, 1},
                 // position: n = 2: lengths 1, 1
                 {2, 4}, {1, 3}, {1, 3},
                 // tokens: 'x' (code 0), match (code 1) pc 0, match (code 1) pc second_pc
                 {0, 1}, {1, 1}, {0, 1}, {1, 1}, {second_pc, 1}});
  };
  Bytes out;
  EXPECT_EQ(codec_test::decode_with(*m, stream(1), 7, &out).status, CodecStatus::kOk);
  EXPECT_EQ(out, Bytes(7, 'x'));
  // Distance 2 after one byte: rejected even though lhasa would read spaces.
  Bytes at_start = bits({{2, 16}, {4, 5}, {0, 3}, {0, 3}, {1, 3}, {0, 2}, {1, 3},
                         {257, 9}, {0, 1}, {100, 9}, {1, 1}, {0, 1}, {115, 9}, {1, 1},
                         {2, 4}, {1, 3}, {1, 3}, {0, 1}, {1, 1}, {1, 1}});
  EXPECT_EQ(codec_test::decode_with(*m, at_start, 4, &out).status, CodecStatus::kDataError);
}

class Damage : public ::testing::TestWithParam<const char*> {};

TEST_P(Damage, TruncatedAndMutatedStreamsFailCleanly) {
  const Method* m = find_method(GetParam());
  Bytes data = codec_test::text_bytes(60000, 51);
  Bytes rnd = codec_test::random_bytes(3000, 52);
  data.insert(data.end(), rnd.begin(), rnd.end());
  data.insert(data.end(), 20000, 0);
  Bytes packed = codec_test::encode_with(*m, data);

  auto check = [&](const Bytes& s, const char* what, size_t k) {
    Bytes out;
    CodecResult r = codec_test::decode_with(*m, s, data.size(), &out);
    ASSERT_LE(out.size(), data.size()) << what << k;
    if (r.status == CodecStatus::kOk) {
      ASSERT_EQ(out.size(), data.size()) << what << k;
      ASSERT_EQ(r.crc, codec_test::crc_of(out)) << what << k;
    } else {
      ASSERT_EQ(r.status, CodecStatus::kDataError) << what << k;
    }
  };
  for (size_t cut : {size_t{0}, size_t{1}, size_t{7}, packed.size() / 2, packed.size() - 1}) {
    Bytes s(packed.begin(), packed.begin() + static_cast<long>(cut));
    Bytes out;
    EXPECT_EQ(codec_test::decode_with(*m, s, data.size(), &out).status, CodecStatus::kDataError)
        << "cut at " << cut;
  }
  std::mt19937 rng(53);
  for (size_t k = 0; k < 1500; ++k) {
    Bytes s = packed;
    int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) {
      size_t at = (k % 3 == 0) ? rng() % std::min<size_t>(s.size(), 64) : rng() % s.size();
      s[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
    }
    check(s, "mutation ", k);
  }
  for (size_t k = 0; k < 300; ++k) {
    Bytes s = codec_test::random_bytes(8 + rng() % 3000, static_cast<uint32_t>(k));
    check(s, "random ", k);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, Damage, ::testing::Values("-lh5-", "-lh6-", "-lh7-"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(1, 3);
                         });

TEST(Corrupt, StoredMemberShorterThanItsSize) {
  const Method* m = find_method("-lh0-");
  Bytes b = {1, 2, 3};
  Bytes out;
  EXPECT_EQ(codec_test::decode_with(*m, b, 4, &out).status, CodecStatus::kDataError);
  EXPECT_EQ(codec_test::decode_with(*m, b, 3, &out).status, CodecStatus::kOk);
  EXPECT_EQ(out, b);
}

}  // namespace
