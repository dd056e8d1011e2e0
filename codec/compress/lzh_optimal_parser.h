// Cost-based parsing: over a span of the buffer, chooses the literals and
// matches with the fewest bits (a shortest path over positions), priced by
// the statistics of the parses before it. The first span of a stream has
// none, so a quick parse of it (the longest match at each position, at its
// own length only) supplies them first. Slower than lazy matching, and smaller.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/compress/bt_match_finder.h"
#include "codec/compress/lzh_block_writer.h"
#include "codec/common/lzh_params.h"

// The path search runs in eight lanes; on x86 a copy built for AVX2 is
// picked at load time where the processor has it. Both give the same path.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZARBEL_NO_CLONES)
#define LZH_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define LZH_WIDE_VECTORS
#endif

namespace lzh {

// A parser's per-span tables, kept by its owner for the next parser: made
// anew for every member, their pages were faulted in again each time.
struct OptimalScratch {
  std::vector<uint32_t> cand, cost, step, path;
  std::vector<uint8_t> found;
};

class OptimalParser {
 public:
  // Longest span parse() takes.
  static constexpr uint32_t kMaxSpan = 1 << 15;

  // depth and nice bound each search (tree nodes visited, bytes matched).
  // With `reparse` a span whose statistics differ much from the prices it
  // was parsed by is parsed again by its own: a little smaller, and a
  // quarter of the parsing time more. With `skip_unmatched` data that has
  // not matched for a while is searched only every few bytes.
  // `scratch` outlives the parser; its contents on entry do not matter.
  OptimalParser(const Params& prm, int depth, int nice, bool reparse, bool skip_unmatched,
                OptimalScratch& scratch);

  // Tokens for buf[from, to) appended to out; every position there is added
  // to mf. Matches may read up to `end` but do not cross `to`.
  void parse(BtMatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t to, uint32_t end,
             std::vector<uint32_t>& out);

 private:
  static constexpr int kMaxCandidates = 8;
  static constexpr uint8_t kLong = 0xFF;  // found[i]: one match taken as it is
  // Lanes a vector step may touch past the last length it offers.
  static constexpr int kSpareLanes = 8;

  void find_matches(BtMatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t n,
                    uint32_t end);
  // With all_lengths false only the longest match is offered, at its own
  // length.
  LZH_WIDE_VECTORS void shortest_path(const uint8_t* buf, uint32_t from, uint32_t n,
                                      bool all_lengths);
  void update_prices();
  // Price of a position field for distance - 1.
  uint32_t pos_price(uint32_t p) const;
  // Price of path_ under the current prices.
  uint64_t path_price() const;
  // Offers lengths len..last of one match from position i; returns last + 1.
  int relax(uint32_t i, int len, int last, uint32_t with_pos, uint32_t token0);

  Params prm_;
  int depth_;
  int nice_;
  bool reparse_;
  bool skip_unmatched_;
  bool primed_ = false;
  uint32_t misses_ = 0;  // searches in a row that found nothing
  // Prices in eighths of a bit.
  // Wide: the vector steps add them without widening.
  uint32_t c_price_[kNC + kSpareLanes] = {};
  uint8_t p_price_[kMaxNP] = {};
  // Symbol counts of the parses before, halved at each parse.
  uint32_t c_history_[kNC] = {};
  uint32_t p_history_[kMaxNP] = {};
  // Each position's candidates in turn, as the token of the whole match.
  std::vector<uint32_t>& cand_;
  std::vector<uint8_t>& found_;  // candidates at each position
  std::vector<uint32_t>& cost_;  // price to reach each position of the span
  std::vector<uint32_t>& step_;  // token that reaches it
  std::vector<uint32_t>& path_;  // tokens of the best parse, last first
};

}  // namespace lzh
