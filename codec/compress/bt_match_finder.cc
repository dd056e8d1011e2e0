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

BtMatchFinder::BtMatchFinder(uint32_t window, uint32_t capacity, int hash_bits) {
  reset(window, capacity, hash_bits);
}

void BtMatchFinder::reset(uint32_t window, uint32_t capacity, int hash_bits) {
  window_ = window;
  hash_shift_ = 32 - hash_bits;
  // Everything is cleared, as when new: what a finder finds must depend on
  // the bytes it was given since, never on those of an earlier user.
  head_.assign(size_t{1} << hash_bits, kNil);
  head3_.assign(size_t{1} << kHash3Bits, kNil);
  son_.assign(size_t{2} * capacity, kNoLink);
}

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
  uint16_t* const son = son_.data();
  // Where the next smaller and the next greater node go, and whose slots
  // those are: links are distances back from their owner.
  uint16_t* lt = &son[2 * size_t{pos}];
  uint16_t* gt = &son[2 * size_t{pos} + 1];
  int32_t lt_owner = static_cast<int32_t>(pos), gt_owner = lt_owner;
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
    uint16_t* kids = &son[2 * static_cast<size_t>(node)];
    if (len >= stop) {
      // Order past here is unknown: node leaves the tree, pos takes its place.
      *lt = relink(lt_owner, node, kids[0]);
      *gt = relink(gt_owner, node, kids[1]);
      return found;
    }
    if (m[len] < cur[len]) {
      *lt = link(lt_owner, node);
      lt = &kids[1];
      lt_owner = node;
      node = child(node, *lt);
      len_lt = len;
    } else {
      *gt = link(gt_owner, node);
      gt = &kids[0];
      gt_owner = node;
      node = child(node, *gt);
      len_gt = len;
    }
  }
  *lt = kNoLink;
  *gt = kNoLink;
  return found;
}

void BtMatchFinder::insert_alone(const uint8_t* buf, uint32_t pos) {
  const uint8_t* cur = buf + pos;
  head3_[((load32(cur) & 0xFFFFFF) * 2654435761u) >> (32 - kHash3Bits)] = static_cast<int32_t>(pos);
  head_[(load32(cur) * 2654435761u) >> hash_shift_] = static_cast<int32_t>(pos);
  son_[2 * size_t{pos}] = kNoLink;
  son_[2 * size_t{pos} + 1] = kNoLink;
}

void BtMatchFinder::slide(uint32_t shift, uint32_t live) {
  slide_positions(head_.data(), head_.size(), shift);
  slide_positions(head3_.data(), head3_.size(), shift);
  // A node's children are written when it is added, before anything reads
  // them, so nodes past the live ones need not move.
  // Links are relative and move as they are.
  size_t n = live > shift ? live - shift : 0;
  std::memmove(son_.data(), son_.data() + 2 * size_t{shift}, 2 * n * sizeof(son_[0]));
}

}  // namespace lzh
