// Cost-based parsing: over a span of the buffer, chooses the literals and
// matches with the fewest bits under prices taken from the codes of the data
// just before (a shortest path over positions). Slower than lazy matching,
// and smaller.
#pragma once

#include <cstdint>
#include <vector>

#include "archiver/codec/lz_match_finder.h"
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
  void parse(MatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t to, uint32_t end,
             std::vector<uint32_t>& out);

 private:
  static constexpr int kMaxCandidates = 8;
  void update_prices(const SymbolCounts& counts);

  Params prm_;
  int depth_;
  int nice_;
  uint8_t c_bits_[kNC];
  uint8_t p_bits_[kMaxNP];
  std::vector<uint32_t> cost_;   // bits to reach each position of the span
  std::vector<uint32_t> step_;   // token that reaches it
  std::vector<uint32_t> path_;
};

}  // namespace lzh
