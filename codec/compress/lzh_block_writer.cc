#include "codec/compress/lzh_block_writer.h"

#include <cmath>
#include <vector>

#include "codec/common/bit_writer.h"
#include "codec/common/huffman_code.h"

namespace lzh {

namespace {

// Walks the C code lengths as temp-table symbols: a length v is v + 2; zero
// runs use symbols 0 (one zero), 1 (+4 bits: 3..18) and 2 (+9 bits: 20..).
template <class F>
void walk_c_lengths(const uint8_t* len, int n, F&& emit) {
  int i = 0;
  while (i < n) {
    if (len[i]) {
      emit(len[i] + 2, 0u, 0);
      ++i;
      continue;
    }
    int run = 1;
    while (i + run < n && len[i + run] == 0) ++run;
    i += run;
    if (run <= 2) {
      for (int k = 0; k < run; ++k) emit(0, 0u, 0);
    } else if (run <= 18) {
      emit(1, static_cast<uint32_t>(run - 3), 4);
    } else if (run == 19) {
      emit(0, 0u, 0);
      emit(1, 15u, 4);
    } else {
      emit(2, static_cast<uint32_t>(run - 20), kCBits);
    }
  }
}

int trimmed(const uint8_t* len, int n) {
  while (n > 0 && len[n - 1] == 0) --n;
  return n;
}

// Lengths from frequencies; one used symbol becomes the one-symbol form, or
// with `explicit_tables` a two-symbol code with an unused partner.
void plan_table(const uint32_t* freq, int nsym, bool explicit_tables, BlockPlan::Table& t) {
  int used = build_code_lengths(freq, nsym, kMaxCodeLen, t.len);
  t.single = false;
  if (used <= 1) {
    int s = 0;
    while (s < nsym && freq[s] == 0) ++s;
    if (s == nsym) s = 0;
    if (explicit_tables && used == 1) {
      t.len[s] = 1;
      t.len[s == 0 ? 1 : 0] = 1;
    } else {
      t.single = true;
      t.symbol = s;
    }
  }
  t.n = t.single ? 0 : trimmed(t.len, nsym);
  assign_codes(t.len, nsym, t.code);
}

template <class W>
void write_length_list(W& w, const BlockPlan::Table& t, int width, bool skip_field) {
  if (t.single) {
    w.put(0, width);
    w.put(static_cast<uint32_t>(t.symbol), width);
    return;
  }
  w.put(static_cast<uint32_t>(t.n), width);
  for (int i = 0; i < t.n; ++i) {
    int v = t.len[i];
    if (v <= 6) {
      w.put(static_cast<uint32_t>(v), 3);
    } else {
      w.put(7, 3);
      w.put(((1u << (v - 7)) - 1) << 1, v - 6);  // v - 7 ones, then a zero
    }
    if (skip_field && i == 2) {
      int k = 0;
      while (k < 3 && 3 + k < t.n && t.len[3 + k] == 0) ++k;
      w.put(static_cast<uint32_t>(k), 2);
      i += k;
    }
  }
}

template <class W>
void write_tables(W& w, size_t n, const Params& prm, const BlockPlan& b) {
  w.put(static_cast<uint32_t>(n), 16);
  write_length_list(w, b.t, kTBits, true);
  if (b.c.single) {
    w.put(0, kCBits);
    w.put(static_cast<uint32_t>(b.c.symbol), kCBits);
  } else {
    w.put(static_cast<uint32_t>(b.c.n), kCBits);
    walk_c_lengths(b.c.len, b.c.n, [&](int sym, uint32_t extra, int bits) {
      w.put(b.t.code[sym], b.t.len[sym]);
      if (bits) w.put(extra, bits);
    });
  }
  write_length_list(w, b.p, prm.pbit, false);
}

}  // namespace

namespace {

// f * log2(f) in 1/64 bits for every count a block can hold; built once,
// then only read. Integers keep block choices independent of float rounding.
constexpr int kCostScale = 64;
const std::vector<uint32_t>& f_log2_f() {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(kMaxBlockTokens + 1);
    for (int f = 1; f <= kMaxBlockTokens; ++f)
      t[f] = static_cast<uint32_t>(std::lround(f * std::log2(f) * kCostScale));
    return t;
  }();
  return table;
}

}  // namespace

int64_t estimated_cost(const SymbolCounts& counts, const Params& prm) {
  const uint32_t* t = f_log2_f().data();
  int64_t cost = 0;
  int used_c = 0, used_p = 0;
  counts.for_each_used([&](int i) {
    cost -= t[counts.c[i]];
    ++used_c;
  });
  for (int i = 0; i < prm.np; ++i) {
    if (counts.p[i]) {
      cost -= t[counts.p[i]];
      ++used_p;
    }
  }
  cost += t[counts.tokens] + t[counts.matches];
  // Tables: a fixed part and a few bits per used symbol.
  return cost + kCostScale * (56 + 4 * used_c + 3 * used_p);
}

int64_t estimated_cost_joined(const SymbolCounts& a, int64_t cost_a, const SymbolCounts& b,
                              const Params& prm) {
  const uint32_t* t = f_log2_f().data();
  int64_t cost = cost_a;
  int new_c = 0, new_p = 0;
  b.for_each_used([&](int i) {
    cost += static_cast<int64_t>(t[a.c[i]]) - t[a.c[i] + b.c[i]];
    new_c += a.c[i] == 0;
  });
  for (int i = 0; i < prm.np; ++i) {
    if (b.p[i]) {
      cost += static_cast<int64_t>(t[a.p[i]]) - t[a.p[i] + b.p[i]];
      new_p += a.p[i] == 0;
    }
  }
  cost += static_cast<int64_t>(t[a.tokens + b.tokens]) - t[a.tokens];
  cost += static_cast<int64_t>(t[a.matches + b.matches]) - t[a.matches];
  return cost + kCostScale * (4 * new_c + 3 * new_p);
}

void plan_block(const SymbolCounts& counts, const Params& prm, bool explicit_tables,
                BlockPlan& b) {
  const uint32_t* cf = counts.c;
  const uint32_t* pf = counts.p;
  plan_table(cf, kNC, explicit_tables, b.c);
  if (explicit_tables) b.c.n = kNC;

  uint32_t tf[kNT] = {};
  if (!b.c.single) walk_c_lengths(b.c.len, b.c.n, [&](int sym, uint32_t, int) { ++tf[sym]; });
  plan_table(tf, kNT, explicit_tables, b.t);
  if (b.c.single) b.t.single = true, b.t.symbol = 0;  // unused; LHA sends 0, 0

  plan_table(pf, prm.np, explicit_tables, b.p);
}

uint64_t block_bits(const SymbolCounts& counts, const Params& prm, const BlockPlan& b) {
  BitCounter w;
  write_tables(w, counts.tokens, prm, b);
  uint64_t bits = w.bits();
  for (int i = 0; i < kNC; ++i) bits += uint64_t{counts.c[i]} * b.c.len[i];
  // A position code pc > 1 is followed by pc - 1 extra bits.
  for (int i = 0; i < prm.np; ++i)
    bits += uint64_t{counts.p[i]} * (b.p.len[i] + static_cast<uint64_t>(i > 1 ? i - 1 : 0));
  return bits;
}

void write_block(BitWriter& w, const uint32_t* tokens, size_t n, const Params& prm,
                 const BlockPlan& b) {
  write_tables(w, n, prm, b);
  // Each position code with its extra bits as one field: the code shifted
  // over them, their total length, and the mask that takes them from the
  // position (all but its top bit).
  uint32_t pcode[kMaxNP], pmask[kMaxNP];
  uint8_t plen[kMaxNP];
  for (int pc = 0; pc < prm.np; ++pc) {
    const int extra = pc > 1 ? pc - 1 : 0;
    pcode[pc] = static_cast<uint32_t>(b.p.code[pc]) << extra;
    plen[pc] = static_cast<uint8_t>(b.p.len[pc] + extra);
    pmask[pc] = (1u << extra) - 1;
  }
  BitWriter::Local out(w);
  for (size_t i = 0; i < n; ++i) {
    uint32_t t = tokens[i];
    uint32_t sym = t & 0xFFFF;
    out.put(b.c.code[sym], b.c.len[sym]);
    if (sym >= 256) {
      uint32_t p = t >> 16;
      int pc = position_code(p);
      out.put(pcode[pc] | (p & pmask[pc]), plen[pc]);
    }
  }
}

}  // namespace lzh
