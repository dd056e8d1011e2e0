/*
 * Turns a span of bytes into tokens by dynamic programming over positions. parse() collects the
 * match candidates once, since searching also adds positions to the match finder, then runs
 * shortest_path() twice over them and reprices from the chosen tokens after each run. The prices
 * in c_bits_ and p_bits_ outlive the call, so the result for a span depends on the spans parsed
 * before it.
 */
#include "archiver/codec/lzh_optimal_parser.h"

#include <algorithm>

#include "archiver/codec/huffman_code.h"

namespace lzh {

namespace {
// Only positions already reached are expanded, so nothing is added to this value, which would wrap
// to a small cost.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// Price of a symbol the last parse did not use.
constexpr uint8_t kUnusedBits = 14;
}  // namespace

OptimalParser::OptimalParser(const Params& prm, int depth, int nice)
    : prm_(prm), depth_(depth), nice_(nice) {
  // Before any statistics: literals about a byte, lengths and positions dearer.
  for (int i = 0; i < kNC; ++i) c_bits_[i] = static_cast<uint8_t>(i < 256 ? 8 : 10);
  for (int i = 0; i < kMaxNP; ++i) p_bits_[i] = 4;
}

void OptimalParser::find_matches(MatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t n,
                                 uint32_t end) {
  cand_.resize(static_cast<size_t>(n) * kMaxCandidates);
  found_.assign(n, 0);
  for (uint32_t i = 0; i < n;) {
    const uint32_t pos = from + i;
    if (end - pos < static_cast<uint32_t>(kMinMatch)) {
      ++i;
      continue;
    }
    int max_len = static_cast<int>(std::min<uint32_t>(kMaxMatch, end - pos));
    Match* c = &cand_[static_cast<size_t>(i) * kMaxCandidates];
    int k = mf.find_all(buf, pos, max_len, depth_, nice_, c, kMaxCandidates);
    const int room = static_cast<int>(std::min<uint32_t>(kMaxMatch, n - i));
    // Near the span's end, a long match that exceeds room falls through and is clipped below.
    if (k > 0 && c[k - 1].len >= nice_ && c[k - 1].len <= room) {
      // A long match is taken as it is; the bytes it covers are not searched.
      c[0] = c[k - 1];
      found_[i] = kLong;
      uint32_t len = static_cast<uint32_t>(c[0].len);
      // Linked without a search, so later positions can still match into these bytes.
      for (uint32_t q = pos + 1; q < pos + len; ++q)
        if (q + kMinMatch <= end) mf.insert(buf, q);
      i += len;
      continue;
    }
    // Matches do not cross the end of the span.
    while (k > 0 && k >= 2 && c[k - 2].len >= room) --k;
    // With room 10 and lengths 5, 12 and 20, the loop above drops 20 and this cuts 12 to 10. When
    // room is under kMinMatch, no match survives and the position gets only a literal.
    if (k > 0 && c[k - 1].len > room) c[k - 1].len = room;
    if (k > 0 && c[k - 1].len < kMinMatch) k = 0;
    found_[i] = static_cast<uint8_t>(k);
    ++i;
  }
}

void OptimalParser::shortest_path(const uint8_t* buf, uint32_t from, uint32_t n) {
  cost_.assign(n + 1, kInfinite);
  // Old tokens may remain here: the walk back reads only positions this run reached, and reaching
  // them rewrote their tokens.
  step_.resize(n + 1);
  cost_[0] = 0;
  auto pos_bits = [this](uint32_t dist) {
    int pc = position_code(dist - 1);
    // The code implies the top set bit, so distance 9 gives p = 8, code 4 and 3 extra bits.
    return static_cast<uint32_t>(p_bits_[pc] + (pc > 1 ? pc - 1 : 0));
  };
  for (uint32_t i = 0; i < n;) {
    const uint32_t base = cost_[i];
    const Match* c = &cand_[static_cast<size_t>(i) * kMaxCandidates];
    if (found_[i] == kLong) {
      uint32_t j = i + static_cast<uint32_t>(c[0].len);
      uint32_t v = base + c_bits_[256 + c[0].len - kMinMatch] + pos_bits(c[0].dist);
      if (v < cost_[j]) {
        cost_[j] = v;
        step_[j] = match_token(c[0].len, c[0].dist);
      }
      // Nothing inside the match is expanded, so no path may stop there.
      for (uint32_t k = i + 1; k < j; ++k) cost_[k] = kInfinite;
      i = j;
      continue;
    }
    uint32_t lit = base + c_bits_[buf[from + i]];
    if (lit < cost_[i + 1]) {
      cost_[i + 1] = lit;
      step_[i + 1] = literal_token(buf[from + i]);
    }
    // Lengths up to a candidate's own are sent with the nearest candidate
    // that reaches them.
    int len = kMinMatch;
    for (int k = 0; k < found_[i]; ++k) {
      uint32_t with_pos = base + pos_bits(c[k].dist);
      // len carries over between candidates: with lengths 4 and 7, the first takes 3..4 and the
      // second 5..7.
      for (; len <= c[k].len; ++len) {
        uint32_t v = with_pos + c_bits_[256 + len - kMinMatch];
        if (v < cost_[i + len]) {
          cost_[i + len] = v;
          step_[i + len] = match_token(len, c[k].dist);
        }
      }
    }
    ++i;
  }
  path_.clear();
  for (uint32_t j = n; j > 0;) {
    uint32_t t = step_[j];
    path_.push_back(t);
    uint32_t sym = t & 0xFFFF;
    // A match of 5 has symbol 258, so this steps back 258 - 256 + 3 = 5 positions.
    j -= sym < 256 ? 1 : sym - 256 + kMinMatch;
  }
}

void OptimalParser::update_prices() {
  SymbolCounts counts;
  for (uint32_t t : path_) counts.add(t);
  uint8_t len[kNC];
  // A result below 2 leaves the previous prices in force.
  if (build_code_lengths(counts.c, kNC, kMaxCodeLen, len) >= 2)
    for (int i = 0; i < kNC; ++i) c_bits_[i] = len[i] ? len[i] : kUnusedBits;
  if (build_code_lengths(counts.p, prm_.np, kMaxCodeLen, len) >= 2)
    for (int i = 0; i < prm_.np; ++i) p_bits_[i] = len[i] ? len[i] : kUnusedBits;
}

void OptimalParser::parse(MatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t to,
                          uint32_t end, std::vector<uint32_t>& out) {
  const uint32_t n = to - from;
  find_matches(mf, buf, from, n, end);
  shortest_path(buf, from, n);
  update_prices();
  shortest_path(buf, from, n);
  update_prices();
  out.insert(out.end(), path_.rbegin(), path_.rend());
}

}  // namespace lzh
