#include "archiver/codec/lzh_optimal_parser.h"

#include <algorithm>

#include "archiver/codec/huffman_code.h"

namespace lzh {

namespace {
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// Price of a symbol the last span did not use.
constexpr uint8_t kUnusedBits = 14;
}  // namespace

OptimalParser::OptimalParser(const Params& prm, int depth, int nice)
    : prm_(prm), depth_(depth), nice_(nice) {
  // Before any statistics: literals about a byte, lengths and positions dearer.
  for (int i = 0; i < kNC; ++i) c_bits_[i] = static_cast<uint8_t>(i < 256 ? 8 : 10);
  for (int i = 0; i < kMaxNP; ++i) p_bits_[i] = 4;
}

void OptimalParser::update_prices(const SymbolCounts& counts) {
  uint8_t len[kNC];
  int used = build_code_lengths(counts.c, kNC, kMaxCodeLen, len);
  if (used >= 2)
    for (int i = 0; i < kNC; ++i) c_bits_[i] = len[i] ? len[i] : kUnusedBits;
  used = build_code_lengths(counts.p, prm_.np, kMaxCodeLen, len);
  if (used >= 2)
    for (int i = 0; i < prm_.np; ++i) p_bits_[i] = len[i] ? len[i] : kUnusedBits;
}

void OptimalParser::parse(MatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t to,
                          uint32_t end, std::vector<uint32_t>& out) {
  const uint32_t n = to - from;
  cost_.assign(n + 1, kInfinite);
  step_.resize(n + 1);
  cost_[0] = 0;
  Match cand[kMaxCandidates];
  uint32_t i = 0;
  while (i < n) {
    const uint32_t pos = from + i;
    const uint32_t base = cost_[i];
    // Literal.
    uint32_t lit = base + c_bits_[buf[pos]];
    if (lit < cost_[i + 1]) {
      cost_[i + 1] = lit;
      step_[i + 1] = literal_token(buf[pos]);
    }
    if (end - pos < static_cast<uint32_t>(kMinMatch)) {
      ++i;
      continue;
    }
    int max_len = static_cast<int>(std::min<uint32_t>(kMaxMatch, end - pos));
    int found = mf.find_all(buf, pos, max_len, depth_, nice_, cand, kMaxCandidates);
    const int room = static_cast<int>(std::min<uint32_t>(kMaxMatch, n - i));
    if (found > 0 && cand[found - 1].len >= nice_ && cand[found - 1].len <= room) {
      // A long match is taken as it is; the bytes it covers are not searched.
      const Match& m = cand[found - 1];
      int pc = position_code(m.dist - 1);
      uint32_t c = base + c_bits_[256 + m.len - kMinMatch] + p_bits_[pc] +
                   static_cast<uint32_t>(pc > 1 ? pc - 1 : 0);
      for (uint32_t q = pos + 1; q < pos + static_cast<uint32_t>(m.len); ++q)
        if (q + kMinMatch <= end) mf.insert(buf, q);
      uint32_t j = i + static_cast<uint32_t>(m.len);
      if (c < cost_[j]) {
        cost_[j] = c;
        step_[j] = match_token(m.len, m.dist);
      }
      // Nothing inside the match is expanded, so no path may stop there.
      for (uint32_t k = i + 1; k < j; ++k) cost_[k] = kInfinite;
      i = j;
      continue;
    }
    int len = kMinMatch;
    for (int k = 0; k < found && len <= room; ++k) {
      const Match& m = cand[k];
      int pc = position_code(m.dist - 1);
      uint32_t pos_cost = base + p_bits_[pc] + static_cast<uint32_t>(pc > 1 ? pc - 1 : 0);
      int top = std::min(m.len, room);
      for (; len <= top; ++len) {
        uint32_t c = pos_cost + c_bits_[256 + len - kMinMatch];
        if (c < cost_[i + len]) {
          cost_[i + len] = c;
          step_[i + len] = match_token(len, m.dist);
        }
      }
    }
    ++i;
  }

  // Walk back from the end, then emit forwards.
  path_.clear();
  for (uint32_t j = n; j > 0;) {
    uint32_t t = step_[j];
    path_.push_back(t);
    uint32_t sym = t & 0xFFFF;
    j -= sym < 256 ? 1 : sym - 256 + kMinMatch;
  }
  SymbolCounts counts;
  for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
    out.push_back(*it);
    counts.add(*it);
  }
  update_prices(counts);
}

}  // namespace lzh
