// Binary trees over a sliding buffer: positions with the same 4-byte hash
// form a tree ordered by the bytes that follow them, newest at the root, so a
// search walks towards the longest matches instead of down a whole chain.
// Gives the same kind of answers as MatchFinder::find_all (matches by
// increasing length and distance) in fewer steps; a table of the latest
// position per 3-byte hash supplies 3-byte matches. Positions are buffer
// indexes; slide() follows the buffer when its owner drops old bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/compress/lz_match_finder.h"

namespace lzh {

class BtMatchFinder {
 public:
  static constexpr uint32_t kMaxWindow = 1 << 16;

  // window: at most kMaxWindow. capacity: number of buffer positions; 4
  // bytes at a position must be readable, and the bytes up to the `end`
  // given to each call.
  BtMatchFinder(uint32_t window, uint32_t capacity, int hash_bits);

  // As if made anew with these sizes, keeping the tables' room: a finder
  // kept for the next member costs no fresh pages.
  void reset(uint32_t window, uint32_t capacity, int hash_bits);

  // Adds pos (bytes up to `end` are data) without collecting matches.
  void insert(const uint8_t* buf, uint32_t pos, uint32_t end, int depth, int nice) {
    walk(buf, pos, end, depth, nice, nullptr, 0);
  }

  // Adds pos as the only node of its tree, without a search: the positions
  // before it with its hash are no longer found. For bytes that have not
  // matched for a while, where a search would cost more than it finds.
  void insert_alone(const uint8_t* buf, uint32_t pos);

  // Adds pos; stores matches of at most max_len bytes that are longer than
  // every one before them (by increasing length), at most max_out of them,
  // the last slot taking any further longer one. Visits at most `depth`
  // tree nodes and stops at `nice` bytes. Returns how many were stored.
  int find_all(const uint8_t* buf, uint32_t pos, uint32_t end, int depth, int nice, Match* out,
               int max_out) {
    return walk(buf, pos, end, depth, nice, out, max_out);
  }

  // The buffer dropped its first `shift` bytes; only positions below `live`
  // (before the shift) had been added.
  void slide(uint32_t shift, uint32_t live);

 private:
  static constexpr int kHash3Bits = 12;
  int walk(const uint8_t* buf, uint32_t pos, uint32_t end, int depth, int nice, Match* out,
           int max_out);

  // A link is how far back its node lies from the node holding it, kNoLink
  // for none: half the memory of absolute positions, in the table whose
  // cache misses bound the walk, and nothing to rewrite on a slide. A node
  // further back than a link reaches is out of the window of every later
  // search, so dropping it loses nothing.
  static constexpr uint16_t kNoLink = 0;
  static uint16_t link(int32_t owner, int32_t node) {
    int32_t d = owner - node;
    return d <= 0xFFFF ? static_cast<uint16_t>(d) : kNoLink;
  }
  // Node `from`'s child by link l, or a position below every window.
  static int32_t child(int32_t from, uint16_t l) { return l ? from - l : -1; }
  // Link from owner to what link l of node `from` points at.
  static uint16_t relink(int32_t owner, int32_t from, uint16_t l) {
    return l ? link(owner, from - l) : kNoLink;
  }

  uint32_t window_;
  int hash_shift_;
  std::vector<int32_t> head_;
  std::vector<int32_t> head3_;
  // Children of each position side by side: 2p smaller, 2p + 1 greater.
  std::vector<uint16_t> son_;
};

}  // namespace lzh
