#include "codec/compress/lz_match_finder.h"

#include <algorithm>
#include <cstring>

namespace lzh {

namespace {
constexpr int32_t kNil = -1;
}

MatchFinder::MatchFinder(uint32_t window, uint32_t capacity, int hash_bits)
    : window_(window),
      hash_shift_(32 - hash_bits),
      head_(size_t{1} << hash_bits, kNil),
      prev_(capacity, kNil),
      head3_(size_t{1} << kHash3Bits, kNil) {}

int MatchFinder::find_all(const uint8_t* buf, uint32_t pos, int max_len, int depth, int nice,
                          Match* out, int max_out) {
  int32_t cand;
  int32_t c3 = begin(buf, pos, &cand);

  int found = 0;
  int best_len = 2;
  const int32_t limit = pos > window_ ? static_cast<int32_t>(pos - window_) : 0;
  const uint8_t* cur = buf + pos;
  if (c3 >= limit && buf[c3] == cur[0] && buf[c3 + 1] == cur[1] && buf[c3 + 2] == cur[2]) {
    best_len = match_length(buf + c3, cur, max_len);
    out[found].len = best_len;
    out[found].dist = pos - static_cast<uint32_t>(c3);
    ++found;
    if (best_len >= nice) return found;
  }
  while (cand >= limit && depth-- > 0 && best_len < max_len) {
    const uint8_t* m = buf + cand;
    if (m[best_len] == cur[best_len] && m[0] == cur[0] && m[1] == cur[1]) {
      int len = match_length(m, cur, max_len);
      if (len > best_len) {
        best_len = len;
        Match mt;
        mt.len = len;
        mt.dist = pos - static_cast<uint32_t>(cand);
        if (found < max_out) out[found++] = mt;
        else out[found - 1] = mt;
        if (len >= nice) break;
      }
    }
    cand = prev_[cand];
  }
  return found;
}

void slide_positions(int32_t* v, size_t n, uint32_t shift, size_t from) {
  const int32_t s = static_cast<int32_t>(shift);
  for (size_t i = 0; i < n; ++i) v[i] = v[i + from] >= s ? v[i + from] - s : kNil;
}

void MatchFinder::slide(uint32_t shift, uint32_t live) {
  slide_positions(head_.data(), head_.size(), shift);
  slide_positions(head3_.data(), head3_.size(), shift);
  // A position's link is written when it is added, before anything reads it,
  // so links past the live ones need not move.
  size_t n = live > shift ? live - shift : 0;
  slide_positions(prev_.data(), n, shift, shift);
}

}  // namespace lzh
