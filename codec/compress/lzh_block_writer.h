// One block of the -lh5-/-lh6-/-lh7- stream: the three code tables and the
// tokens, from a list of tokens. Planning is separate from writing so that a
// block's exact size is known before it is committed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/common/lzh_params.h"

namespace lzh {

// A token is a literal (0..255) or a match: symbol 256 + length - 3 in the low
// 16 bits, distance - 1 in the high 16 bits.
inline uint32_t literal_token(uint8_t b) { return b; }
inline uint32_t match_token(int len, uint32_t dist) {
  return static_cast<uint32_t>(256 + len - kMinMatch) | ((dist - 1) << 16);
}

// Position code: the number of significant bits of p.
inline int position_code(uint32_t p) { return p == 0 ? 0 : 32 - __builtin_clz(p); }

struct BlockPlan {
  // A table with one used symbol is sent in the one-symbol form (single = true).
  struct Table {
    bool single = false;
    int symbol = 0;
    int n = 0;  // entries sent
    uint8_t len[kNC] = {};
    uint16_t code[kNC] = {};
  };
  Table t, c, p;
};

// Symbol counts of a run of tokens, with a bit per C symbol that occurs so
// that sums over a short run look at its own symbols only.
struct SymbolCounts {
  static constexpr int kUsedWords = (kNC + 63) / 64;
  uint32_t c[kNC] = {};
  uint32_t p[kMaxNP] = {};
  uint32_t tokens = 0;
  uint32_t matches = 0;
  uint64_t used[kUsedWords] = {};

  void add(uint32_t token) {
    uint32_t sym = token & 0xFFFF;
    ++c[sym];
    used[sym >> 6] |= uint64_t{1} << (sym & 63);
    if (sym >= 256) {
      ++p[position_code(token >> 16)];
      ++matches;
    }
    ++tokens;
  }
  void add(const SymbolCounts& o) {
    o.for_each_used([&](int i) { c[i] += o.c[i]; });
    for (int w = 0; w < kUsedWords; ++w) used[w] |= o.used[w];
    for (int i = 0; i < kMaxNP; ++i) p[i] += o.p[i];
    tokens += o.tokens;
    matches += o.matches;
  }
  // Calls f(symbol) for each C symbol that occurs, in increasing order.
  template <class F>
  void for_each_used(F&& f) const {
    for (int w = 0; w < kUsedWords; ++w)
      for (uint64_t bits = used[w]; bits; bits &= bits - 1) f(w * 64 + __builtin_ctzll(bits));
  }
};

// Plans a block with these counts (1..kMaxBlockTokens tokens). With
// `explicit_tables` no one-symbol form is used and the C table is sent in
// full; such a block is always at least kMinLastBlockBits long.
void plan_block(const SymbolCounts& counts, const Params& prm, bool explicit_tables,
                BlockPlan& plan);

// A fast estimate of a block's size in 1/64 bits, less the position extra
// bits (entropy plus a rough table cost), for choosing block boundaries.
int64_t estimated_cost(const SymbolCounts& counts, const Params& prm);
// The same estimate for a and b together (at most kMaxBlockTokens tokens),
// given a's: only b's symbols are looked at.
int64_t estimated_cost_joined(const SymbolCounts& a, int64_t cost_a, const SymbolCounts& b,
                              const Params& prm);

// Exact size in bits of the block planned from these counts.
uint64_t block_bits(const SymbolCounts& counts, const Params& prm, const BlockPlan& plan);

class BitWriter;
void write_block(BitWriter& w, const uint32_t* tokens, size_t n, const Params& prm,
                 const BlockPlan& plan);

}  // namespace lzh
