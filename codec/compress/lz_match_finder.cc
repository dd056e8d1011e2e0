#include "codec/compress/lz_match_finder.h"

#include <algorithm>
#include <cstring>

namespace lzh {

namespace {
constexpr int32_t kNil = -1;

// Slots that fell off become 0, none.
void slide_slots(uint16_t* v, size_t n, uint32_t shift, size_t from = 0) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t s = v[i + from];
    v[i] = static_cast<uint16_t>(s > shift ? s - shift : 0);
  }
}
// The same for pairs of slots, one in each half of a word.
void slide_slot_pairs(uint32_t* v, size_t n, uint32_t shift, size_t from) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t w = v[i + from];
    uint32_t lo = w & 0xFFFF, hi = w >> 16;
    lo = lo > shift ? lo - shift : 0;
    hi = hi > shift ? hi - shift : 0;
    v[i] = lo | hi << 16;
  }
}
}  // namespace

MatchFinder::MatchFinder(uint32_t window, uint32_t capacity, int hash_bits) {
  reset(window, capacity, hash_bits);
}

void MatchFinder::reset(uint32_t window, uint32_t capacity, int hash_bits) {
  window_ = window;
  hash_shift_ = 32 - hash_bits;
  // Room for the most a finder takes, made once: pages not touched cost
  // nothing, and every mapping given back stalls the other threads.
  if (prev_.capacity() < size_t{kMaxPositions} + 1) prev_.reserve(size_t{kMaxPositions} + 1);
  if (head_.capacity() < (size_t{1} << kMostHashBits)) head_.reserve(size_t{1} << kMostHashBits);
  // The heads are cleared, as when new: what a finder finds must depend on
  // the bytes it was given since, never on those of an earlier user. A
  // link is written when its position is added, before anything reads it
  // (only slot 0, none, must read as none), so the links are not cleared:
  // that was a memset of four bytes for every byte of a small member.
  head_.assign(size_t{1} << hash_bits, 0);
  prev_.resize(size_t{capacity} + 1);
  prev_[0] = 0;
  head3_.assign(size_t{1} << kHash3Bits, 0);
}

void slide_positions(int32_t* v, size_t n, uint32_t shift, size_t from) {
  const int32_t s = static_cast<int32_t>(shift);
  for (size_t i = 0; i < n; ++i) v[i] = v[i + from] >= s ? v[i + from] - s : kNil;
}

void MatchFinder::slide(uint32_t shift, uint32_t live) {
  slide_slots(head_.data(), head_.size(), shift);
  slide_slots(head3_.data(), head3_.size(), shift);
  // A position's link is written when it is added, before anything reads it,
  // so links past the live ones need not move.
  size_t n = live > shift ? live - shift : 0;
  slide_slot_pairs(prev_.data() + 1, n, shift, shift);
}

}  // namespace lzh
