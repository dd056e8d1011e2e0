// The tree keeps links relative to their nodes: a match exactly a window
// back must still be found at every position, across slides of the buffer,
// and nothing further back than the window is offered.
#include <gtest/gtest.h>

#include "codec/common/codec_test_support.h"
#include "codec/common/lzh_params.h"
#include "codec/compress/bt_match_finder.h"

namespace {

using codec_test::Bytes;

TEST(BtMatchFinder, FindsTheMatchOneWindowBackAcrossSlides) {
  for (uint32_t window : {uint32_t{1} << 15, lzh::BtMatchFinder::kMaxWindow}) {
    // One window of random bytes, repeated: the only long match of every
    // later position lies exactly a window back.
    Bytes unit = codec_test::random_bytes(window, 3);
    Bytes data;
    for (int i = 0; i < 4; ++i) data.insert(data.end(), unit.begin(), unit.end());
    const uint32_t cap = window + (1 << 14) + lzh::kMaxMatch;
    Bytes buf(cap + 8, 0);
    lzh::BtMatchFinder mf(window, cap, 16);
    uint64_t base = 0;  // data offset of buf[0]
    uint32_t end = 0;
    lzh::Match out[8];
    int slides = 0;
    for (uint64_t at = 0; at + lzh::kMaxMatch < data.size();) {
      if (end < cap && base + end < data.size()) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(cap - end, data.size() - base - end));
        std::copy(data.begin() + static_cast<long>(base + end),
                  data.begin() + static_cast<long>(base + end + n), buf.begin() + end);
        end += n;
      }
      uint32_t pos = static_cast<uint32_t>(at - base);
      if (end - pos < lzh::kMaxMatch) {
        uint32_t shift = pos - window - 1;
        std::copy(buf.begin() + shift, buf.begin() + end, buf.begin());
        mf.slide(shift, end);
        base += shift;
        end -= shift;
        ++slides;
        continue;  // refill first
      }
      int k = mf.find_all(buf.data(), pos, end, 32, lzh::kMaxMatch, out, 8);
      for (int j = 0; j < k; ++j) ASSERT_LE(out[j].dist, window) << "at " << at;
      if (at >= window) {
        ASSERT_GT(k, 0) << "at " << at;
        ASSERT_EQ(out[k - 1].len, lzh::kMaxMatch) << "window " << window << " at " << at;
        ASSERT_EQ(out[k - 1].dist, window) << "at " << at;
      }
      ++at;
    }
    EXPECT_GT(slides, 4);
  }
}

}  // namespace
