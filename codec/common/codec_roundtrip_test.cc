// Every method: encode then decode a table of inputs chosen for the edges of
// the format (window, block and match limits) and for plain data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "codec/common/codec_test_support.h"
#include "codec/common/lzh_params.h"

namespace {

using codec_test::Bytes;
using codec_test::period;

struct Input {
  const char* name;
  // Takes the window size so that one entry can sit on the window edge of every method; inputs
  // that do not depend on it ignore the argument.
  std::function<Bytes(uint32_t window)> make;
};

// Sizes are picked to fall just beside a limit. With kMaxMatch + 2 equal bytes, one literal leaves
// a run one byte longer than a single match can cover. The period entries use the window size and
// one either side of it, which for -lh5- means 8191, 8192 and 8193.
const Input kInputs[] = {
    {"empty", [](uint32_t) { return Bytes{}; }},
    {"one_byte", [](uint32_t) { return Bytes{'x'}; }},
    {"two_bytes", [](uint32_t) { return Bytes{0, 1}; }},
    {"short_run", [](uint32_t) { return Bytes(4, 'a'); }},
    {"max_match_plus_one", [](uint32_t) { return Bytes(lzh::kMaxMatch + 2, 'a'); }},
    {"text", [](uint32_t) { return codec_test::text_bytes(300000, 1); }},
    {"random", [](uint32_t) { return codec_test::random_bytes(200000, 2); }},
    {"zeros_3mb", [](uint32_t) { return Bytes(3 << 20, 0); }},
    {"zeros_then_text",
     [](uint32_t) {
       Bytes b(1 << 20, 0);
       Bytes t = codec_test::text_bytes(5000, 3);
       b.insert(b.end(), t.begin(), t.end());
       return b;
     }},
    {"period_window", [](uint32_t w) { return period(w, 5 * w + 17, 4); }},
    {"period_window_plus_one", [](uint32_t w) { return period(w + 1, 5 * w + 17, 5); }},
    {"period_window_minus_one", [](uint32_t w) { return period(w - 1, 5 * w, 6); }},
    {"all_byte_values",
     [](uint32_t) {
       // 64 rounds of 256 give 16384 bytes, and the cast keeps the low eight bits. Round 0 holds
       // each value once, round 1 only even values, and the last round just 0, 64, 128 and 192.
       Bytes b;
       for (int r = 0; r < 64; ++r)
         for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i * (r + 1)));
       return b;
     }},
    // Token counts around the largest block (65535) and the segments blocks
    // are made of (512 tokens).
    {"literals_511", [](uint32_t) { return codec_test::unique_trigrams(511); }},
    {"literals_513", [](uint32_t) { return codec_test::unique_trigrams(513); }},
    {"literals_65535", [](uint32_t) { return codec_test::unique_trigrams(65535); }},
    {"literals_65536", [](uint32_t) { return codec_test::unique_trigrams(65536); }},
    {"literals_65537", [](uint32_t) { return codec_test::unique_trigrams(65537); }},
    {"literals_131071", [](uint32_t) { return codec_test::unique_trigrams(131071); }},
    {"random_then_one_long_match",
     [](uint32_t) {
       Bytes b = codec_test::random_bytes(16384 + 2, 13);
       b.insert(b.end(), b.begin(), b.begin() + 256);
       return b;
     }},
    {"mixed_8mb",
     [](uint32_t) {
       Bytes b;
       // The counter is seed, length offset and fill byte at once, so no two rounds are alike. The
       // first three parts ask for 70000, 200000 and 100002 bytes, which moves the changes between
       // kinds of data to uneven offsets. The loop ends at the first part that reaches 8 MiB.
       for (uint32_t i = 0; b.size() < (8u << 20); ++i) {
         Bytes part = (i % 3 == 0)   ? codec_test::random_bytes(70000 + i, i)
                      : (i % 3 == 1) ? codec_test::text_bytes(200000, i)
                                     : Bytes(100000 + i, static_cast<uint8_t>(i));
         b.insert(b.end(), part.begin(), part.end());
       }
       return b;
     }},
};

// The parameter is a method id and an index into kInputs; the test and name_of both look the entry
// up from the index.
class RoundTrip : public ::testing::TestWithParam<std::tuple<const char*, size_t>> {};

TEST_P(RoundTrip, DecodesToTheInput) {
  const Method* m = find_method(std::get<0>(GetParam()));
  ASSERT_NE(m, nullptr);
  const Input& in = kInputs[std::get<1>(GetParam())];
  // -lh0- has dict_bits 0 and no window, so 8192 stands in to give the window-based inputs a
  // usable size.
  Bytes data = in.make(m->dict_bits ? (1u << m->dict_bits) : 8192);

  CodecResult enc;
  Bytes packed = codec_test::encode_with(*m, data, &enc);
  ASSERT_EQ(enc.status, CodecStatus::kOk);
  EXPECT_EQ(enc.in_bytes, data.size());
  EXPECT_EQ(enc.out_bytes, packed.size());
  EXPECT_EQ(enc.crc, codec_test::crc_of(data));
  // -lh0- is left out because it stores the data as is, so one byte stays one byte; empty input is
  // left out because it produces no output at all.
  if (m->dict_bits && !data.empty()) {
    EXPECT_GE(packed.size(), 8u);
  }

  Bytes out;
  CodecResult dec = codec_test::decode_with(*m, packed, data.size(), &out);
  ASSERT_EQ(dec.status, CodecStatus::kOk);
  EXPECT_EQ(dec.out_bytes, data.size());
  // enc.crc was compared with the CRC of the input above, so this ties the decoder's CRC to the
  // original data too.
  EXPECT_EQ(dec.crc, enc.crc);
  ASSERT_EQ(out.size(), data.size());
  // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing megabytes of bytes.
  EXPECT_TRUE(out == data);
}

std::string name_of(const ::testing::TestParamInfo<RoundTrip::ParamType>& info) {
  std::string id = std::get<0>(info.param);
  // Test names may hold only letters, digits and underscores, so the hyphens are cut: "-lh5-" with
  // the input "empty" becomes "lh5_empty". Input names must be unique and follow the same rule.
  return id.substr(1, 3) + "_" + kInputs[std::get<1>(info.param)].name;
}

// Every method meets every input, 4 × 21 = 84 tests; std::size picks up new entries by itself.
INSTANTIATE_TEST_SUITE_P(AllMethods, RoundTrip,
                         ::testing::Combine(::testing::Values("-lh0-", "-lh5-", "-lh6-", "-lh7-"),
                                            ::testing::Range<size_t>(0, std::size(kInputs))),
                         name_of);

TEST(RoundTrip, OutputIsDeterministicAcrossThreads) {
  const Method* m = find_method("-lh7-");
  Bytes data = codec_test::text_bytes(500000, 21);
  Bytes first = codec_test::encode_with(*m, data);
  // Sized before the threads start and not resized while they run, so each thread can write its
  // own element without a lock.
  std::vector<Bytes> outs(4);
  std::vector<std::thread> threads;
  for (auto& o : outs) threads.emplace_back([&] { o = codec_test::encode_with(*m, data); });
  for (auto& t : threads) t.join();
  for (auto& o : outs) EXPECT_TRUE(o == first);
}

TEST(MethodTable, KnownIds) {
  for (const char* id : {"-lh0-", "-lh5-", "-lh6-", "-lh7-"}) {
    const Method* m = find_method(id);
    ASSERT_NE(m, nullptr) << id;
    EXPECT_STREQ(m->id, id);
  }
  // The window is 1 << dict_bits: 8192, 32768 and 65536 bytes.
  EXPECT_EQ(find_method("-lh5-")->dict_bits, 13);
  EXPECT_EQ(find_method("-lh6-")->dict_bits, 15);
  EXPECT_EQ(find_method("-lh7-")->dict_bits, 16);
  // The last two ids are one character short and one too long, so a lookup that compared only a
  // prefix would fail here.
  for (const char* id : {"-lhd-", "-lh1-", "-lh4-", "-lh8-", "", "-lh5", "-lh5--"})
    EXPECT_EQ(find_method(id), nullptr) << id;
}

}  // namespace

namespace {

using codec_test::FailingSink;
using codec_test::FailingSource;

// Puts a failing source and then a failing sink under each direction, and expects the status to
// name the side that failed.
TEST(Errors, ReadAndWriteFailuresAreReported) {
  for (const char* id : {"-lh0-", "-lh5-", "-lh7-"}) {
    SCOPED_TRACE(id);
    const Method* m = find_method(id);
    Bytes data = codec_test::text_bytes(300000, 61);
    FailingSource bad_in(data, 100000);
    codec_test::MemSink sink;
    EXPECT_EQ(m->encode(*m, bad_in, sink).status, CodecStatus::kReadError);

    codec_test::MemSource src(data);
    FailingSink bad_out;
    EXPECT_EQ(m->encode(*m, src, bad_out).status, CodecStatus::kWriteError);

    // Packed with a working source and sink, so the failures below can come only from the decoding
    // side.
    Bytes packed = codec_test::encode_with(*m, data);
    codec_test::MemSource packed_src(packed);
    FailingSink bad_out2;
    EXPECT_EQ(m->decode(*m, packed_src, packed.size(), data.size(), bad_out2).status,
              CodecStatus::kWriteError);
    // A source error halfway must be told apart from data that merely ends early, which counts as
    // kDataError.
    FailingSource bad_packed(packed, packed.size() / 2);
    codec_test::MemSink sink2;
    EXPECT_EQ(m->decode(*m, bad_packed, packed.size(), data.size(), sink2).status,
              CodecStatus::kReadError);
  }
}

// Decoding reads no byte past the member, so the next member stays in place.
TEST(Errors, DecoderStaysInsideTheMember) {
  const Method* m = find_method("-lh5-");
  Bytes data = codec_test::text_bytes(100000, 62);
  Bytes packed = codec_test::encode_with(*m, data);
  Bytes stream = packed;
  // The filler plays the part of whatever follows the member in an archive.
  stream.insert(stream.end(), 1000, 0xEE);
  codec_test::MemSource src(stream, 5000);
  codec_test::MemSink out;
  CodecResult r = m->decode(*m, src, packed.size(), data.size(), out);
  EXPECT_EQ(r.status, CodecStatus::kOk);
  // Stopping short of the member's end is allowed, as the caller skips the rest. That only works
  // if in_bytes matches the real position in the source, which the next check ensures.
  EXPECT_LE(src.pos(), packed.size());
  EXPECT_EQ(r.in_bytes, src.pos());
  EXPECT_TRUE(out.bytes == data);
}

}  // namespace
