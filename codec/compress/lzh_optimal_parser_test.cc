// The cost-based parser searches only every few bytes of data that has not
// matched for a while. What it skips must still decode, here and in other
// readers, and data that matches again must be found again: a copy of
// random bytes inside random bytes is coded as a match.
#include <gtest/gtest.h>

#include "codec/common/codec_test_support.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace {

using codec_test::Bytes;

void append(Bytes& b, const Bytes& part) { b.insert(b.end(), part.begin(), part.end()); }

// lhasa, 7zz and bsdtar give back `data` from `packed`, stored as one member.
void expect_peers_read(const Method& m, const Bytes& packed, const Bytes& data) {
  testutil::TempTree tree;
  std::string path = tree.at("t.lzh");
  Bytes archive = codec_test::level2_archive(m.id, "data.bin", packed, data);
  testutil::write_file(path, std::string(archive.begin(), archive.end()));
  std::string want(data.begin(), data.end());
  auto lhasa_p = testutil::run_program({"lhasa", "pq", path});
  EXPECT_TRUE(lhasa_p.out == want) << "lhasa: " << lhasa_p.out.size() << " bytes";
  auto sz_x = testutil::run_program({"7zz", "e", "-so", path});
  EXPECT_TRUE(sz_x.out == want) << "7zz: " << sz_x.out.size() << " bytes " << sz_x.err;
  auto bsd = testutil::run_program({"bsdtar", "-xOf", path});
  EXPECT_TRUE(bsd.out == want) << "bsdtar: " << bsd.out.size() << " bytes " << bsd.err;
}

// Random bytes long enough to be skipped, then `copy` bytes of them again
// (from `back` bytes before), then text and random bytes again.
Bytes skipped_then_copied(size_t copy, size_t back) {
  Bytes b = codec_test::random_bytes(60000, 7);
  Bytes again(b.end() - static_cast<long>(back), b.end() - static_cast<long>(back) + static_cast<long>(copy));
  append(b, again);
  append(b, codec_test::text_bytes(20000, 8));
  append(b, codec_test::random_bytes(30000, 9));
  append(b, Bytes(5000, 0));
  return b;
}

struct Case {
  const char* name;
  size_t copy, back;
};

const Case kCases[] = {
    {"short_copy", 64, 1000},
    {"long_copy", 20000, 30000},
    {"copy_far_back", 5000, 32000},
};

class SkippedSearches
    : public ::testing::TestWithParam<std::tuple<const char*, size_t>> {};

TEST_P(SkippedSearches, DecodeAndCopiesAreFound) {
  const Method* m = find_method(std::get<0>(GetParam()));
  ASSERT_NE(m, nullptr);
  const Case& c = kCases[std::get<1>(GetParam())];
  Bytes data = skipped_then_copied(c.copy, c.back);
  Bytes packed = codec_test::encode_with(*m, data);
  Bytes out;
  CodecResult dec = codec_test::decode_with(*m, packed, data.size(), &out);
  ASSERT_EQ(dec.status, CodecStatus::kOk);
  EXPECT_TRUE(out == data);
  // Without the copy: what the random bytes, text and zeros cost.
  Bytes plain = skipped_then_copied(0, c.back);
  Bytes plain_packed = codec_test::encode_with(*m, plain);
  EXPECT_LT(packed.size(), plain_packed.size() + c.copy / 4 + 8) << "the copy was not matched";

  expect_peers_read(*m, packed, data);
}

INSTANTIATE_TEST_SUITE_P(
    Optimal, SkippedSearches,
    ::testing::Combine(::testing::Values("-lh6-", "-lh7-"),
                       ::testing::Range<size_t>(0, std::size(kCases))),
    [](const ::testing::TestParamInfo<SkippedSearches::ParamType>& info) {
      return std::string(std::get<0>(info.param)).substr(1, 3) + "_" +
             kCases[std::get<1>(info.param)].name;
    });

}  // namespace

namespace {

// Copies of fresh random units whose lengths sit at and around the bounds
// where a search stops and a match is taken as it is, as runs, and from about
// a window back; and lines that share long beginnings and differ after them,
// which put many nodes sharing that much into one tree. Every copy must come
// back exactly, here and in other readers, and be coded as a match, across
// several slides of the buffer.
Bytes copies_at_the_bounds(size_t* copied) {
  const size_t lens[] = {31, 32, 33, 55, 56, 57, 63, 64, 65, 127, 128, 129, 255, 256, 257, 1000};
  Bytes b;
  *copied = 0;
  uint32_t seed = 100;
  for (int round = 0; round < 28; ++round) {
    for (size_t len : lens) {
      Bytes unit = codec_test::random_bytes(len, seed++);
      append(b, unit);
      append(b, codec_test::random_bytes(17, seed++));
      append(b, unit);
      *copied += len;
    }
    // A unit repeated end to end, and a run of one byte.
    Bytes unit = codec_test::random_bytes(64, seed++);
    for (int k = 0; k < 9; ++k) append(b, unit);
    *copied += 8 * unit.size();
    append(b, Bytes(3000 + static_cast<size_t>(round), static_cast<uint8_t>(round)));
    *copied += 2999;
    // Lines of a few beginnings, 24 to 90 bytes long, and random ends.
    for (int k = 0; k < 40; ++k) {
      Bytes head = codec_test::random_bytes(24 + static_cast<size_t>((k % 7) * 11), 7000 + k % 5);
      append(b, head);
      append(b, codec_test::random_bytes(6 + static_cast<size_t>(k % 3), seed++));
      b.push_back('\n');
      *copied += k < 5 ? 0 : head.size() - 12;
    }
    // From almost a whole -lh7- window back.
    if (b.size() > 70000) {
      size_t from = b.size() - 65000;
      Bytes far(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from) + 200);
      append(b, far);
      *copied += far.size();
    }
  }
  return b;
}

class TakenMatches : public ::testing::TestWithParam<const char*> {};

TEST_P(TakenMatches, DecodeEverywhereAndAreMatched) {
  const Method* m = find_method(GetParam());
  ASSERT_NE(m, nullptr);
  size_t copied = 0;
  Bytes data = copies_at_the_bounds(&copied);
  ASSERT_GT(data.size(), size_t{3} << 16);
  Bytes packed = codec_test::encode_with(*m, data);
  Bytes out;
  CodecResult dec = codec_test::decode_with(*m, packed, data.size(), &out);
  ASSERT_EQ(dec.status, CodecStatus::kOk);
  ASSERT_TRUE(out == data);
  // Random bytes cost about what they are; the copies next to nothing.
  EXPECT_LT(packed.size() + copied * 9 / 10, data.size() + data.size() / 50);

  expect_peers_read(*m, packed, data);
}

INSTANTIATE_TEST_SUITE_P(Optimal, TakenMatches, ::testing::Values("-lh6-", "-lh7-"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(1, 3);
                         });

}  // namespace

#include "codec/compress/parallel_encode.h"

namespace {

// A member of several chunks whose bytes after each cut repeat random units
// from 1 KiB to almost a whole window back: a chunk's coder must find them
// in the window before its start, the far part of which it only adds as
// lone tree roots. And units that follow random bytes long enough to be
// searched sparsely, so a copy begins among positions not searched.
Bytes far_copies_after_cuts(size_t* copied) {
  const size_t dists[] = {1000, 8000, 8200, 9000, 20000, 40000, 60000, 65000};
  Bytes b = codec_test::random_bytes(kParallelChunkBytes - 20000, 120);
  *copied = 0;
  uint32_t seed = 121;
  for (int cut = 0; cut < 3; ++cut) {
    // Random bytes up to the cut, then copies of them from each distance.
    size_t to = (static_cast<size_t>(cut) + 1) * kParallelChunkBytes;
    append(b, codec_test::random_bytes(to - b.size(), seed++));
    for (size_t d : dists) {
      size_t from = b.size() - d;
      size_t len = 40 + d % 23;
      Bytes unit(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + len));
      append(b, unit);
      append(b, codec_test::random_bytes(300 + d % 17, seed++));
      *copied += len;
    }
    append(b, codec_test::text_bytes(30000, seed++));
  }
  append(b, codec_test::random_bytes(kParallelChunkBytes / 2, seed++));
  return b;
}

TEST(ChunkStarts, FarCopiesAfterCutsAreMatchedAndRead) {
  const Method* m = find_method("-lh7-");
  ASSERT_NE(m, nullptr);
  size_t copied = 0;
  Bytes data = far_copies_after_cuts(&copied);
  codec_test::MemSource src(data, 65537);
  codec_test::MemSink sink;
  ASSERT_EQ(encode_parallel(*m, src, sink, 3).status, CodecStatus::kOk);
  Bytes out;
  ASSERT_EQ(codec_test::decode_with(*m, sink.bytes, data.size(), &out).status, CodecStatus::kOk);
  ASSERT_TRUE(out == data);
  // Without the copies the random bytes would cost what they are: the
  // copies must save most of their length.
  Bytes serial = codec_test::encode_with(*m, data);
  EXPECT_LE(sink.bytes.size(), serial.size() + 64);
  EXPECT_LT(sink.bytes.size() + copied * 3 / 4, data.size() - 3 * 30000 / 2);
  expect_peers_read(*m, sink.bytes, data);
}

}  // namespace
