// Hash chains over a sliding buffer: finds the longest earlier occurrence of
// the bytes at a position within the window. Chains link positions with the
// same 4-byte hash (fewer false candidates); a table of the latest position
// per 3-byte hash supplies 3-byte matches. Positions are buffer indexes;
// slide() follows the buffer when its owner drops old bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace lzh {

struct Match {
  int len = 0;        // 0 when nothing of at least 3 bytes was found
  uint32_t dist = 0;  // 1..window
};

class MatchFinder {
 public:
  // capacity: number of buffer positions. Hashing reads 4 bytes at a
  // position with 3 bytes of data; the 4th must be readable (any value).
  MatchFinder(uint32_t window, uint32_t capacity, int hash_bits);

  // Adds pos (3 bytes must be there) to its chain.
  void insert(const uint8_t* buf, uint32_t pos) {
    head3_[hash3(buf + pos)] = static_cast<int32_t>(pos);
    uint32_t h = hash4(buf + pos);
    prev_[pos] = head_[h];
    head_[h] = static_cast<int32_t>(pos);
  }

  // Adds pos and returns the longest match longer than `beat` and at most
  // max_len (>= 3) bytes, looking at no more than `depth` candidates and
  // stopping early at `nice` bytes.
  Match find(const uint8_t* buf, uint32_t pos, int max_len, int beat, int depth, int nice);

  // Adds pos and stores in out[] every match that is longer than the ones
  // before it on the chain (so by increasing length and distance), at most
  // max_out of them; same limits as find(). Returns how many were stored.
  int find_all(const uint8_t* buf, uint32_t pos, int max_len, int depth, int nice, Match* out,
               int max_out);

  // The buffer dropped its first `shift` bytes; only positions below `live`
  // (before the shift) had been added.
  void slide(uint32_t shift, uint32_t live);

 private:
  static constexpr int kHash3Bits = 12;

  static uint32_t load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  uint32_t hash4(const uint8_t* p) const { return (load32(p) * 2654435761u) >> hash_shift_; }
  static uint32_t hash3(const uint8_t* p) {
    return ((load32(p) & 0xFFFFFF) * 2654435761u) >> (32 - kHash3Bits);
  }
  // Starts a search at pos: the 3-byte candidate (or -1) and the chain head.
  int32_t begin(const uint8_t* buf, uint32_t pos, int32_t* chain) {
    uint32_t h3 = hash3(buf + pos);
    int32_t c3 = head3_[h3];
    head3_[h3] = static_cast<int32_t>(pos);
    uint32_t h = hash4(buf + pos);
    *chain = head_[h];
    prev_[pos] = head_[h];
    head_[h] = static_cast<int32_t>(pos);
    return c3;
  }

  uint32_t window_;
  int hash_shift_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  std::vector<int32_t> head3_;
};

// After the buffer dropped its first `shift` bytes: v[i] = v[i + from] moved
// down by shift, for i < n; a position that fell off becomes -1. from = 0
// moves a table in place.
void slide_positions(int32_t* v, size_t n, uint32_t shift, size_t from = 0);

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

}  // namespace lzh
