/*
 * Chains buffer positions whose first three bytes hash alike, newest first: head_ starts each
 * chain and prev_ leads to the position before. find() links its own position as it searches, so
 * insert() serves positions that get no search. Positions must be added in rising order, since the
 * walk stops at the first one outside the window.
 */
#include "archiver/codec/lz_match_finder.h"

#include <algorithm>
#include <cstring>

namespace lzh {

namespace {
constexpr int32_t kNil = -1;
}

int match_length(const uint8_t* a, const uint8_t* b, int max_len) {
  int len = 0;
  while (len + 8 <= max_len) {
    uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    uint64_t d = x ^ y;
    if (d) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // The lowest set bit lies in the first differing byte: bit 17 gives 17 >> 3 = 2 more equal
      // bytes.
      return len + (__builtin_ctzll(d) >> 3);
#else
      while (a[len] == b[len]) ++len;
      return len;
#endif
    }
    len += 8;
  }
  while (len < max_len && a[len] == b[len]) ++len;
  return len;
}

MatchFinder::MatchFinder(uint32_t window, uint32_t capacity, int hash_bits)
    : window_(window),
      hash_shift_(32 - hash_bits),
      head_(size_t{1} << hash_bits, kNil),
      prev_(capacity, kNil) {}

Match MatchFinder::find(const uint8_t* buf, uint32_t pos, int max_len, int beat, int depth,
                        int nice) {
  uint32_t h = hash(buf + pos);
  int32_t cand = head_[h];
  prev_[pos] = cand;
  head_[h] = static_cast<int32_t>(pos);

  Match best;
  int best_len = std::max(beat, 2);
  // pos is already linked, so later searches can still find it.
  if (best_len >= max_len) return best;
  const int32_t limit = pos > window_ ? static_cast<int32_t>(pos - window_) : 0;
  const uint8_t* cur = buf + pos;
  while (cand >= limit && depth-- > 0) {
    const uint8_t* m = buf + cand;
    // Beating 5 bytes takes 6, so a candidate that differs at offset 5 needs no full comparison.
    if (m[best_len] == cur[best_len] && m[0] == cur[0] && m[1] == cur[1]) {
      int len = match_length(m, cur, max_len);
      if (len > best_len) {
        best_len = len;
        best.len = len;
        best.dist = pos - static_cast<uint32_t>(cand);
        if (len >= nice || len >= max_len) break;
      }
    }
    cand = prev_[cand];
  }
  return best;
}

void MatchFinder::slide(uint32_t shift) {
  auto down = [shift](int32_t v) {
    return v >= static_cast<int32_t>(shift) ? v - static_cast<int32_t>(shift) : kNil;
  };
  for (auto& v : head_) v = down(v);
  size_t n = prev_.size() - shift;
  // Ascending order matters: each entry is read from shift places ahead, before it is overwritten.
  for (size_t i = 0; i < n; ++i) prev_[i] = down(prev_[i + shift]);
  std::fill(prev_.begin() + static_cast<long>(n), prev_.end(), kNil);
}

}  // namespace lzh
