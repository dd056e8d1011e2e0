// Hash chains over a sliding buffer: finds the longest earlier occurrence of
// the bytes at a position within the window. Positions are buffer indexes;
// slide() follows the buffer when its owner drops old bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace lzh {

struct Match {
  int len = 0;        // 0 when nothing of at least 3 bytes was found
  uint32_t dist = 0;  // 1..window
};

class MatchFinder {
 public:
  // capacity: number of buffer positions; the buffer must have at least 8
  // readable bytes past any position + max_len passed to find().
  MatchFinder(uint32_t window, uint32_t capacity, int hash_bits);

  // Adds pos (3 bytes must be there) to its chain.
  void insert(const uint8_t* buf, uint32_t pos) {
    uint32_t h = hash(buf + pos);
    prev_[pos] = head_[h];
    head_[h] = static_cast<int32_t>(pos);
  }

  // Adds pos and returns the longest match longer than `beat` and at most
  // max_len (>= 3) bytes, looking at no more than `depth` candidates and
  // stopping early at `nice` bytes.
  Match find(const uint8_t* buf, uint32_t pos, int max_len, int beat, int depth, int nice);

  // The buffer dropped its first `shift` bytes.
  void slide(uint32_t shift);

 private:
  uint32_t hash(const uint8_t* p) const {
    uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16);
    return (v * 2654435761u) >> hash_shift_;
  }

  uint32_t window_;
  int hash_shift_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
};

// Number of equal bytes at a and b, at most max_len; reads up to 8 bytes past
// the shorter of the two runs.
int match_length(const uint8_t* a, const uint8_t* b, int max_len);

}  // namespace lzh
