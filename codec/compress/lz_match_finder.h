// Hash chains over a sliding buffer: finds the longest earlier occurrence of
// the bytes at a position within the window. Chains link positions with the
// same 4-byte hash (fewer false candidates); a table of the latest position
// per 3-byte hash supplies 3-byte matches. Positions are buffer indexes;
// slide() follows the buffer when its owner drops old bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/compress/coder_memory.h"

namespace lzh {

struct Match {
  int len = 0;        // 0 when nothing of at least 3 bytes was found
  uint32_t dist = 0;  // 1..window
};

// Number of equal bytes at a and b, at most max_len; reads no byte past
// max_len.
inline int match_length(const uint8_t* a, const uint8_t* b, int max_len) {
  int len = 0;
  while (len + 8 <= max_len) {
    uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    uint64_t d = x ^ y;
    if (d) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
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

class MatchFinder {
 public:
  // Most buffer positions a finder can index: positions are kept in 16 bits.
  static constexpr uint32_t kMaxPositions = 0xFFFF;

  // capacity: number of buffer positions (at most kMaxPositions). Hashing
  // reads 4 bytes at a position with 3 bytes of data; the 4th must be
  // readable (any value).
  MatchFinder(uint32_t window, uint32_t capacity, int hash_bits);
  // As newly made with these arguments, keeping the tables' memory.
  void reset(uint32_t window, uint32_t capacity, int hash_bits);

  // Adds pos (3 bytes must be there) to its chain.
  void insert(const uint8_t* buf, uint32_t pos) {
    prefetch(buf, pos + 1);
    head3_[hash3(buf + pos)] = slot(pos);
    link(pos, hash4(buf + pos));
  }

  // Adds pos and returns the longest match longer than `beat` and at most
  // max_len (>= 3) bytes, looking at no more than `depth` candidates and
  // stopping early at `nice` bytes. Inline: it runs once per input byte.
  Match find(const uint8_t* buf, uint32_t pos, int max_len, int beat, int depth, int nice) {
    prefetch(buf, pos + 1);
    uint32_t s3 = head3_[hash3(buf + pos)];
    head3_[hash3(buf + pos)] = slot(pos);
    uint32_t s = link(pos, hash4(buf + pos));
    Match best;
    int best_len = beat > 2 ? beat : 2;
    if (best_len >= max_len) return best;
    // Slots above this are in the window (slot 0, none, never is).
    const uint32_t limit = pos > window_ ? pos - window_ : 0;
    const uint8_t* cur = buf + pos;
    if (s3 > limit && best_len < 3 && ((load32(buf + s3 - 1) ^ load32(cur)) & 0xFFFFFF) == 0) {
      best_len = match_length(buf + s3 - 1, cur, max_len);
      best.len = best_len;
      best.dist = pos + 1 - s3;
      if (best_len >= nice || best_len >= max_len) return best;
    }
    // A longer match must agree on the bytes up to best_len: four of them
    // compared at once (the first three while nothing is found) weed out most
    // candidates with one branch, in a loop of its own.
    int at = best_len >= 3 ? best_len - 3 : 0;
    uint32_t mask = best_len >= 3 ? 0xFFFFFFFFu : 0xFFFFFFu;
    uint32_t tail = load32(cur + at) & mask;
    const uint8_t* ahead = buf + at;  // + slot - 1: a candidate's bytes at `at`
    const uint32_t* const prev = prev_.data();
    for (;;) {
      s = skip(ahead, prev, s, limit, &depth, mask, tail);
      if (s <= limit || depth <= 0) break;
      --depth;
      const uint8_t* m = buf + s - 1;
      int len = match_length(m, cur, max_len);
      if (len > best_len) {
        best_len = len;
        best.len = len;
        best.dist = pos + 1 - s;
        if (len >= nice || len >= max_len) break;
        at = best_len - 3;
        mask = 0xFFFFFFFFu;
        tail = load32(cur + at);
        ahead = buf + at;
      }
      s = prev[s] & 0xFFFF;
    }
    return best;
  }

  // The buffer dropped its first `shift` bytes; only positions below `live`
  // (before the shift) had been added.
  void slide(uint32_t shift, uint32_t live);

 private:
  static constexpr int kHash3Bits = 12;
  // Hash bits up to this find their table's room made already on reset.
  static constexpr int kMostHashBits = 16;

  // Little-endian, whatever the host: the hashes must not depend on it.
  static uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
  }
  uint32_t hash4(const uint8_t* p) const { return (load32(p) * 2654435761u) >> hash_shift_; }
  static uint32_t hash3(const uint8_t* p) {
    return ((load32(p) & 0xFFFFFF) * 2654435761u) >> (32 - kHash3Bits);
  }
  // Follows the chain from slot s past candidates whose bytes at `at` differ,
  // one depth each; returns the first that agrees, or one out of the window
  // or at depth 0. Two links a step: the walk waits on one load per two
  // candidates. Out of line: alone it keeps its values in registers.
  __attribute__((noinline)) static uint32_t skip(const uint8_t* ahead, const uint32_t* prev,
                                                 uint32_t s, uint32_t limit, int* depth,
                                                 uint32_t mask, uint32_t tail) {
    int d = *depth;
    while (s > limit && d > 0 && (load32(ahead + s - 1) & mask) != tail) {
      const uint32_t links = prev[s];
      const uint32_t s1 = links & 0xFFFF;
      --d;
      if (s1 <= limit || d <= 0 || (load32(ahead + s1 - 1) & mask) == tail) {
        s = s1;
        break;
      }
      --d;
      s = links >> 16;
    }
    *depth = d;
    return s;
  }
  // The chain heads of the next position: the table is larger than the
  // first-level cache and its loads stall the walk.
  void prefetch(const uint8_t* buf, uint32_t pos) const {
    __builtin_prefetch(&head_[hash4(buf + pos)], 1);
  }
  static uint16_t slot(uint32_t pos) { return static_cast<uint16_t>(pos + 1); }
  // Puts pos at the head of chain h; returns the slot of the old head.
  uint32_t link(uint32_t pos, uint32_t h) {
    uint32_t old = head_[h];
    prev_[pos + 1] = old | (prev_[old] & 0xFFFF) << 16;
    head_[h] = slot(pos);
    return old;
  }

  uint32_t window_;
  int hash_shift_;
  // Positions are kept as slots, position + 1, so that 0 is none and one
  // unsigned compare tells a candidate in the window: 16 bits take half the
  // cache of 32, and load without a sign extension on the chain walk's
  // critical path. prev_ is indexed by slot: the next slot on the chain in
  // the low 16 bits, the one after it in the high 16 (prev_[0] is 0).
  PageVector<uint16_t> head_;
  PageVector<uint32_t> prev_;
  PageVector<uint16_t> head3_;
};

// After the buffer dropped its first `shift` bytes: v[i] = v[i + from] moved
// down by shift, for i < n; a position that fell off becomes -1. from = 0
// moves a table in place.
void slide_positions(int32_t* v, size_t n, uint32_t shift, size_t from = 0);

}  // namespace lzh
