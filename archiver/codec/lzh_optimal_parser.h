// Cost-based parsing: over a span of the buffer, chooses the literals and
// matches with the fewest bits (a shortest path over positions). The prices
// come from the codes of the span before; the span is then parsed again with
// the prices of its own first parse. Slower than lazy matching, and smaller.
#pragma once

#include <cstdint>
#include <vector>

#include "archiver/codec/bt_match_finder.h"
#include "archiver/codec/lzh_block_writer.h"
#include "archiver/codec/lzh_params.h"

namespace lzh {

class OptimalParser {
 public:
  // Longest span parse() takes.
  static constexpr uint32_t kMaxSpan = 1 << 15;

  OptimalParser(const Params& prm, int depth, int nice);

  // Tokens for buf[from, to) appended to out; every position there is added
  // to mf. Matches may read up to `end` but do not cross `to`.
  void parse(BtMatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t to, uint32_t end,
             std::vector<uint32_t>& out);

 private:
  static constexpr int kMaxCandidates = 8;
  static constexpr uint8_t kLong = 0xFF;  // found[i]: one match taken as it is

  void find_matches(BtMatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t n,
                    uint32_t end);
  void shortest_path(const uint8_t* buf, uint32_t from, uint32_t n);
  void update_prices();
  // Offers lengths len..last of one match from position i; returns last + 1.
  int relax(uint32_t i, int len, int last, uint32_t with_pos, uint32_t token0);

  Params prm_;
  int depth_;
  int nice_;
  uint8_t c_bits_[kNC];
  uint8_t p_bits_[kMaxNP];
  std::vector<Match> cand_;     // kMaxCandidates per position
  std::vector<uint8_t> found_;  // candidates at each position
  std::vector<uint32_t> cost_;  // bits to reach each position of the span
  std::vector<uint32_t> step_;  // token that reaches it
  std::vector<uint32_t> path_;  // tokens of the best parse, last first
};

}  // namespace lzh
