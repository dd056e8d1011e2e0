// One block of the -lh5-/-lh6-/-lh7- stream: the three code tables and the
// tokens, from a list of tokens. Planning is separate from writing so that a
// block's exact size is known before it is committed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archiver/codec/lzh_params.h"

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

// Plans a block of n tokens (1..kMaxBlockTokens). With `explicit_tables` no
// one-symbol form is used and the C table is sent in full; such a block is
// always at least kMinLastBlockBits long.
void plan_block(const uint32_t* tokens, size_t n, const Params& prm, bool explicit_tables,
                BlockPlan& plan);

// Exact size of the planned block in bits.
uint64_t block_bits(const uint32_t* tokens, size_t n, const Params& prm, const BlockPlan& plan);

class BitWriter;
void write_block(BitWriter& w, const uint32_t* tokens, size_t n, const Params& prm,
                 const BlockPlan& plan);

}  // namespace lzh
