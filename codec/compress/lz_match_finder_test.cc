// The hash-chain finder against a brute-force search, and -lh5- members whose
// matches cross the points where the coder's buffer slides, read back by our
// decoder and by lhasa.
#include "codec/compress/lz_match_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "codec/common/codec_test_support.h"
#include "codec/common/lzh_params.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace {

using codec_test::Bytes;
using codec_test::period;

constexpr uint32_t kWindow = 8192;

// Nearest of the longest matches (at most max_len) within the window.
lzh::Match brute_force(const Bytes& b, uint32_t pos, int max_len) {
  lzh::Match best;
  uint32_t lo = pos > kWindow ? pos - kWindow : 0;
  for (uint32_t c = pos; c-- > lo;) {
    int len = lzh::match_length(&b[c], &b[pos], max_len);
    if (len > best.len) {
      best.len = len;
      best.dist = pos - c;
    }
  }
  return best;
}

// Few distinct bytes: long chains, many equal-length candidates, matches at
// every distance up to the window.
Bytes small_alphabet(size_t n, uint32_t seed) {
  Bytes r = codec_test::random_bytes(n, seed);
  for (auto& c : r) c = static_cast<uint8_t>('a' + c % 3);
  return r;
}

// Walks data through a buffer of the coder's size, sliding as the coder does,
// and checks every position's search against the brute force.
void check_against_brute_force(const Bytes& data) {
  const uint32_t cap = lzh::MatchFinder::kMaxPositions;
  lzh::MatchFinder mf(kWindow, cap, 15);
  Bytes buf(cap + 8, 0);
  size_t base = 0;  // data offset of buf[0]
  uint32_t end = 0, pos = 0;
  while (base + pos + lzh::kMinMatch + 1 <= data.size()) {
    if (end - pos < lzh::kMaxMatch + 2 && base + end < data.size()) {
      uint32_t shift = pos > kWindow + 1 ? pos - kWindow - 1 : 0;
      if (shift) {
        std::copy(buf.begin() + shift, buf.begin() + end, buf.begin());
        mf.slide(shift, end);
        base += shift;
        pos -= shift;
        end -= shift;
      }
      size_t n = std::min<size_t>(cap - end, data.size() - base - end);
      std::copy(data.begin() + static_cast<long>(base + end),
                data.begin() + static_cast<long>(base + end + n), buf.begin() + end);
      end += static_cast<uint32_t>(n);
      continue;
    }
    int max_len = static_cast<int>(std::min<uint32_t>(lzh::kMaxMatch, end - pos));
    lzh::Match got = mf.find(buf.data(), pos, max_len, 0, 1 << 20, lzh::kMaxMatch);
    // Every position is added; every third is checked, to keep the brute
    // force quick.
    if ((base + pos) % 3 != 0) {
      ++pos;
      continue;
    }
    Bytes view(buf.begin(), buf.begin() + end);
    lzh::Match want = brute_force(view, pos, max_len);
    // 3-byte matches come from a table that hash collisions may overwrite;
    // anything longer is on a chain and must be found exactly.
    if (want.len >= 4) {
      ASSERT_EQ(got.len, want.len) << "at " << base + pos;
      ASSERT_EQ(got.dist, want.dist) << "at " << base + pos;
    } else if (got.len > 0) {
      ASSERT_LE(got.dist, std::min(pos, kWindow));
      ASSERT_EQ(lzh::match_length(&buf[pos - got.dist], &buf[pos], max_len), got.len);
    }
    ++pos;
  }
}

TEST(MatchFinder, FindsTheNearestLongestMatchAcrossSlides) {
  // Over two and a half buffers: positions are renumbered by each slide.
  check_against_brute_force(small_alphabet(140000, 7));
}

TEST(MatchFinder, FindsMatchesAtTheFullWindowAcrossSlides) {
  // A period of exactly the window: every match is at distance 8192.
  Bytes unit = codec_test::random_bytes(kWindow, 8);
  Bytes data;
  while (data.size() < 140000) data.insert(data.end(), unit.begin(), unit.end());
  check_against_brute_force(data);
}

// A bounded search looks at the `depth` nearest candidates that share the
// first four bytes, counting those it passes over unread, and keeps the
// longest (the nearest of equals). Candidates of every kind in a row, one
// longer than all before it at every third place, for every depth: the walk
// steps over two links at a time and must stop at odd depths too.
TEST(MatchFinder, BoundedSearchLooksAtExactlyDepthCandidates) {
  const Bytes tail = codec_test::random_bytes(40, 11);
  const int kCandidates = 24;
  // Candidate i (0 nearest) agrees with the tail for lens[i] bytes.
  std::vector<int> lens(kCandidates);
  for (int i = 0; i < kCandidates; ++i) lens[i] = i % 3 == 2 ? 8 + i : (i % 3 == 0 ? 1 : 0);
  Bytes data;
  for (int i = kCandidates - 1; i >= 0; --i) {
    data.insert(data.end(), {'A', 'B', 'C', 'D'});
    data.insert(data.end(), tail.begin(), tail.begin() + lens[i]);
    data.insert(data.end(), 7, static_cast<uint8_t>(0xF0 + i % 7));
    data.push_back(static_cast<uint8_t>(tail[static_cast<size_t>(lens[i])] ^ 0x80));
  }
  const uint32_t pos = static_cast<uint32_t>(data.size());
  data.insert(data.end(), {'A', 'B', 'C', 'D'});
  data.insert(data.end(), tail.begin(), tail.end());
  std::vector<uint32_t> at;  // candidate positions, nearest first
  for (uint32_t p = pos; p-- > 0;)
    if (std::equal(data.begin() + p, data.begin() + p + 4, data.begin() + pos)) at.push_back(p);
  ASSERT_EQ(at.size(), size_t{kCandidates});
  Bytes buf = data;
  buf.resize(data.size() + 8, 0);
  const int max_len = static_cast<int>(data.size() - pos);
  for (int depth = 1; depth <= kCandidates + 1; ++depth) {
    lzh::MatchFinder mf(kWindow, lzh::MatchFinder::kMaxPositions, 15);
    for (uint32_t p = 0; p < pos; ++p) mf.insert(buf.data(), p);
    lzh::Match got = mf.find(buf.data(), pos, max_len, 0, depth, lzh::kMaxMatch);
    lzh::Match want;
    for (int i = 0; i < std::min(depth, kCandidates); ++i) {
      if (4 + lens[i] > want.len) {
        want.len = 4 + lens[i];
        want.dist = pos - at[i];
      }
    }
    EXPECT_EQ(got.len, want.len) << "depth " << depth;
    EXPECT_EQ(got.dist, want.dist) << "depth " << depth;
  }
}

// -lh5- inputs shaped for the buffer's slides: periods at and around the
// window, runs and long matches straddling a slide, incompressible stretches.
struct Case {
  const char* name;
  std::function<Bytes()> make;
};

const Case kCases[] = {
    {"period_window", [] { return period(kWindow, 400000, 11); }},
    {"period_window_plus_one", [] { return period(kWindow + 1, 400000, 12); }},
    {"period_window_minus_one", [] { return period(kWindow - 1, 400000, 13); }},
    {"runs_across_slides",
     [] {
       Bytes b;
       for (int i = 0; b.size() < 500000; ++i) {
         Bytes part = (i % 2) ? Bytes(30000 + 977 * i, static_cast<uint8_t>(i))
                              : codec_test::text_bytes(20000 + 331 * i, 14 + i);
         b.insert(b.end(), part.begin(), part.end());
       }
       return b;
     }},
    {"random_with_long_repeats",
     [] {
       Bytes b = codec_test::random_bytes(70000, 15);
       // Copies of 256 and more bytes from just inside the window, over the
       // first slides.
       for (int i = 0; i < 40; ++i) {
         size_t from = b.size() - kWindow + 3 * static_cast<size_t>(i);
         Bytes copy(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + 700));
         b.insert(b.end(), copy.begin(), copy.end());
         Bytes noise = codec_test::random_bytes(1500 + 37 * static_cast<size_t>(i), 16 + i);
         b.insert(b.end(), noise.begin(), noise.end());
       }
       return b;
     }},
    {"random", [] { return codec_test::random_bytes(300000, 17); }},
    // Long incompressible stretches are searched only every few bytes;
    // copies of them (from positions that were skipped) follow.
    {"noise_copied_after_skipping",
     [] {
       Bytes b = codec_test::text_bytes(3000, 40);
       for (int i = 0; b.size() < 300000; ++i) {
         Bytes noise = codec_test::random_bytes(6000 + 101 * static_cast<size_t>(i), 41 + i);
         b.insert(b.end(), noise.begin(), noise.end());
         size_t from = b.size() - 5000 + 7 * static_cast<size_t>(i);
         Bytes copy(b.begin() + static_cast<long>(from),
                    b.begin() + static_cast<long>(from + 300 + 13 * static_cast<size_t>(i)));
         b.insert(b.end(), copy.begin(), copy.end());
       }
       return b;
     }},
    {"text_then_noise_to_the_end",
     [] {
       Bytes b = codec_test::text_bytes(5000, 42);
       Bytes noise = codec_test::random_bytes(100000 + 3, 43);
       b.insert(b.end(), noise.begin(), noise.end());
       return b;
     }},
    {"small_alphabet", [] { return small_alphabet(300000, 18); }},
};

class Lh5Slides : public ::testing::TestWithParam<size_t> {};

TEST_P(Lh5Slides, OurDecoderAndLhasaReadTheInput) {
  const Method* m = find_method("-lh5-");
  ASSERT_NE(m, nullptr);
  Bytes data = kCases[GetParam()].make();
  CodecResult enc;
  Bytes packed = codec_test::encode_with(*m, data, &enc);
  ASSERT_EQ(enc.status, CodecStatus::kOk);
  Bytes out;
  CodecResult dec = codec_test::decode_with(*m, packed, data.size(), &out);
  ASSERT_EQ(dec.status, CodecStatus::kOk);
  EXPECT_TRUE(out == data);

  if (!testutil::have_command("lhasa")) GTEST_SKIP() << "lhasa not installed";
  testutil::TempTree tree;
  std::string path = tree.at("t.lzh");
  Bytes archive = codec_test::level2_archive(m->id, "data.bin", packed, data);
  testutil::write_file(path, std::string(archive.begin(), archive.end()));
  auto p = testutil::run_program({"lhasa", "pq", path});
  EXPECT_EQ(p.exit_code, 0) << p.err;
  EXPECT_TRUE(p.out == std::string(data.begin(), data.end())) << "lhasa: " << p.out.size();
}

// Skipping searches in noise must not lose a repeat of that noise.
TEST(Lh5Coder, FindsRepeatsOfIncompressibleStretches) {
  const Method* m = find_method("-lh5-");
  ASSERT_NE(m, nullptr);
  Bytes noise = codec_test::random_bytes(7000, 44);
  Bytes data = noise;
  data.insert(data.end(), noise.begin(), noise.end());
  CodecResult enc;
  Bytes packed = codec_test::encode_with(*m, data, &enc);
  ASSERT_EQ(enc.status, CodecStatus::kOk);
  EXPECT_LT(packed.size(), noise.size() + noise.size() / 10);
  Bytes out;
  ASSERT_EQ(codec_test::decode_with(*m, packed, data.size(), &out).status, CodecStatus::kOk);
  EXPECT_TRUE(out == data);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Lh5Slides, ::testing::Range<size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(kCases[info.param].name);
                         });

}  // namespace
