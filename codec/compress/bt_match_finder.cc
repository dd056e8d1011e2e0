#include "codec/compress/bt_match_finder.h"

#include <algorithm>
#include <cstring>

#include "codec/common/lzh_params.h"

namespace lzh {

namespace {
constexpr int32_t kNil = -1;

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

BtMatchFinder::BtMatchFinder(uint32_t window, uint32_t capacity, int hash_bits)
    : window_(window),
      hash_shift_(32 - hash_bits),
      head_(size_t{1} << hash_bits, kNil),
      head3_(size_t{1} << kHash3Bits, kNil),
      son_(size_t{2} * capacity, kNil) {}

int BtMatchFinder::walk(const uint8_t* buf, uint32_t pos, uint32_t end, int depth, int nice,
                        Match* out, int max_out) {
  const uint8_t* cur = buf + pos;
  const int max_len = static_cast<int>(std::min<uint32_t>(kMaxMatch, end - pos));
  const int32_t limit = pos > window_ ? static_cast<int32_t>(pos - window_) : 0;
  int found = 0;
  int best_len = 2;

  uint32_t h3 = ((load32(cur) & 0xFFFFFF) * 2654435761u) >> (32 - kHash3Bits);
  int32_t c3 = head3_[h3];
  head3_[h3] = static_cast<int32_t>(pos);
  if (out && c3 >= limit && buf[c3] == cur[0] && buf[c3 + 1] == cur[1] &&
      buf[c3 + 2] == cur[2]) {
    best_len = match_length(buf + c3, cur, max_len);
    out[found].len = best_len;
    out[found].dist = pos - static_cast<uint32_t>(c3);
    ++found;
  }

  uint32_t h = (load32(cur) * 2654435761u) >> hash_shift_;
  if (end - pos >= 5) {
    // The next position's root and its node: the walk is bound by these
    // misses, and the work below hides the fetches.
    int32_t next = head_[(load32(cur + 1) * 2654435761u) >> hash_shift_];
    if (next >= 0) {
      __builtin_prefetch(&son_[2 * static_cast<size_t>(next)]);
      __builtin_prefetch(buf + next);
    }
  }
  int32_t node = head_[h];
  head_[h] = static_cast<int32_t>(pos);
  int32_t* const son = son_.data();
  int32_t* lt = &son[2 * size_t{pos}];      // where the next smaller node goes
  int32_t* gt = &son[2 * size_t{pos} + 1];  // where the next greater node goes
  int len_lt = 0, len_gt = 0;  // bytes every node on that side shares with cur
  const int stop = std::min(nice, max_len);
  while (node >= limit && depth-- > 0) {
    const uint8_t* m = buf + node;
    int len = std::min(len_lt, len_gt);
    len += match_length(m + len, cur + len, max_len - len);
    if (out && len > best_len) {
      best_len = len;
      Match mt;
      mt.len = len;
      mt.dist = pos - static_cast<uint32_t>(node);
      if (found < max_out) out[found++] = mt;
      else out[found - 1] = mt;
    }
    if (len >= stop) {
      // Order past here is unknown: node leaves the tree, pos takes its place.
      *lt = son[2 * static_cast<size_t>(node)];
      *gt = son[2 * static_cast<size_t>(node) + 1];
      return found;
    }
    if (m[len] < cur[len]) {
      *lt = node;
      lt = &son[2 * static_cast<size_t>(node) + 1];
      node = *lt;
      len_lt = len;
    } else {
      *gt = node;
      gt = &son[2 * static_cast<size_t>(node)];
      node = *gt;
      len_gt = len;
    }
  }
  *lt = kNil;
  *gt = kNil;
  return found;
}

void BtMatchFinder::slide(uint32_t shift, uint32_t live) {
  slide_positions(head_.data(), head_.size(), shift);
  slide_positions(head3_.data(), head3_.size(), shift);
  // A node's children are written when it is added, before anything reads
  // them, so nodes past the live ones need not move.
  size_t n = live > shift ? live - shift : 0;
  slide_positions(son_.data(), 2 * n, shift, 2 * size_t{shift});
}

}  // namespace lzh
