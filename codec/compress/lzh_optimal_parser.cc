#include "codec/compress/lzh_optimal_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lzh {

namespace {
// Fits a signed compare: costs of a span stay far below it.
constexpr uint32_t kInfinite = 0x7FFFFFFFu;
constexpr int kPriceScale = 8;  // prices are in eighths of a bit
// Bits a symbol is priced at when no parse has used it.
constexpr double kUnusedBits = 12;
constexpr double kMaxBits = kMaxCodeLen;
// A span is parsed again when its path cost this much more under the prices
// it was chosen by than under its own statistics.
constexpr uint64_t kReparsePercent = 2;
// After this many searches in a row found nothing (compressed or random
// bytes), only every few positions are searched: one more apart for each
// kSkipGrowth further misses, at most kMaxStride. The positions between are
// put in the finder without a search. The first match found brings back a
// search at every byte.
constexpr uint32_t kSkipAfter = 128;
constexpr int kSkipGrowth = 6;
constexpr uint32_t kMaxStride = 16;

// Sets prices from counts; left alone when fewer than two symbols were used,
// as a one-symbol table says nothing of the others.
template <class T>
void prices_from_counts(const uint32_t* counts, int n, T* price) {
  uint64_t total = 0;
  int used = 0;
  for (int i = 0; i < n; ++i) {
    total += counts[i];
    used += counts[i] != 0;
  }
  if (used < 2) return;
  // Entropy rather than code lengths: the block's own code is built later,
  // from counts these prices shape, and fractions rank choices better.
  for (int i = 0; i < n; ++i) {
    double bits = counts[i] ? std::log2(static_cast<double>(total) / counts[i]) : kUnusedBits;
    bits = std::min(std::max(bits, 1.0), kMaxBits);
    price[i] = static_cast<T>(std::lround(bits * kPriceScale));
  }
}
}  // namespace

OptimalParser::OptimalParser(const Params& prm, int depth, int nice, bool reparse,
                             bool skip_unmatched, OptimalScratch& scratch)
    : prm_(prm),
      depth_(depth),
      nice_(nice),
      reparse_(reparse),
      skip_unmatched_(skip_unmatched),
      cand_(scratch.cand),
      found_(scratch.found),
      cost_(scratch.cost),
      step_(scratch.step),
      path_(scratch.path) {
  cand_.clear();
  found_.clear();
  cost_.clear();
  step_.clear();
  path_.clear();
  // Before any statistics: literals about a byte, lengths and positions dearer.
  for (int i = 0; i < kNC; ++i) c_price_[i] = (i < 256 ? 8 : 10) * kPriceScale;
  for (int i = 0; i < kMaxNP; ++i) p_price_[i] = 4 * kPriceScale;
}

void OptimalParser::find_matches(BtMatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t n,
                                 uint32_t end) {
  cand_.clear();
  found_.assign(n, 0);
  Match c[kMaxCandidates];
  uint32_t gap = 0;  // positions not searched just before i
  for (uint32_t i = 0; i < n;) {
    const uint32_t pos = from + i;
    if (end - pos < static_cast<uint32_t>(kMinMatch)) {
      ++i;
      continue;
    }
    int k = mf.find_all(buf, pos, end, depth_, nice_, c, kMaxCandidates);
    misses_ = k > 0 ? 0 : misses_ + 1;
    if (k > 0 && gap > 0) {
      // The match may have begun among the positions not searched: the
      // first of those it covers gets it whole.
      const Match& m = c[k - 1];
      uint32_t x = 0;
      while (x < gap && pos - x - 1 >= m.dist && buf[pos - x - 1] == buf[pos - x - 1 - m.dist]) ++x;
      if (x > 0) {
        const uint32_t e = i - x;
        int len = std::min(m.len + static_cast<int>(x),
                           static_cast<int>(std::min<uint32_t>(kMaxMatch, n - e)));
        cand_.push_back(match_token(len, m.dist));
        found_[e] = 1;
      }
    }
    gap = 0;
    const int room = static_cast<int>(std::min<uint32_t>(kMaxMatch, n - i));
    if (k > 0 && c[k - 1].len >= nice_ && c[k - 1].len <= room) {
      // A long match is taken as it is; the bytes it covers are not searched.
      cand_.push_back(match_token(c[k - 1].len, c[k - 1].dist));
      found_[i] = kLong;
      uint32_t len = static_cast<uint32_t>(c[k - 1].len);
      for (uint32_t q = pos + 1; q < pos + len; ++q)
        if (q + kMinMatch <= end) mf.insert(buf, q, end, depth_, nice_);
      i += len;
      continue;
    }
    // Matches do not cross the end of the span.
    while (k > 0 && k >= 2 && c[k - 2].len >= room) --k;
    if (k > 0 && c[k - 1].len > room) c[k - 1].len = room;
    if (k > 0 && c[k - 1].len < kMinMatch) k = 0;
    for (int j = 0; j < k; ++j) cand_.push_back(match_token(c[j].len, c[j].dist));
    found_[i] = static_cast<uint8_t>(k);
    ++i;
    if (skip_unmatched_ && misses_ > kSkipAfter) {
      uint32_t stride = std::min(kMaxStride, 1 + ((misses_ - kSkipAfter) >> kSkipGrowth));
      stride = std::min(stride, n - i + 1);
      // A search costs as much as the tree update it would make, so the
      // positions between are added as trees of their own.
      for (uint32_t q = 1; q < stride; ++q, ++i)
        if (end - (from + i) >= static_cast<uint32_t>(kMinMatch)) mf.insert_alone(buf, from + i);
      misses_ += stride - 1;
      gap = stride - 1;
    }
  }
}

inline uint32_t OptimalParser::pos_price(uint32_t p) const {
  int pc = position_code(p);
  return static_cast<uint32_t>(p_price_[pc] + (pc > 1 ? pc - 1 : 0) * kPriceScale);
}

// Always inlined: it runs a few times per position with short ranges.
__attribute__((always_inline)) inline int OptimalParser::relax(uint32_t i, int len, int last,
                                                              uint32_t with_pos, uint32_t token0) {
  uint32_t* cost = &cost_[i];
  uint32_t* step = &step_[i];
  const uint32_t* price = &c_price_[256 - kMinMatch];
  // Eight lengths at a time without branches, lanes past `last` masked off
  // (the arrays have kSpareLanes to spare); each length is offered once per
  // position, so the order of the updates does not matter.
  typedef int32_t V8 __attribute__((vector_size(32)));
  const V8 lanes = {0, 1, 2, 3, 4, 5, 6, 7};
  for (; len <= last; len += kSpareLanes) {
    V8 b;
    std::memcpy(&b, price + len, sizeof b);
    const V8 v = static_cast<int32_t>(with_pos) + b;
    V8 old, old_step;
    std::memcpy(&old, cost + len, sizeof old);
    std::memcpy(&old_step, step + len, sizeof old_step);
    const V8 lt = (v < old) & (lanes <= last - len);
    const V8 tok = static_cast<int32_t>(token0 + static_cast<uint32_t>(len)) + lanes;
    old = (v & lt) | (old & ~lt);
    old_step = (tok & lt) | (old_step & ~lt);
    std::memcpy(cost + len, &old, sizeof old);
    std::memcpy(step + len, &old_step, sizeof old_step);
  }
  return last + 1;
}

LZH_WIDE_VECTORS void OptimalParser::shortest_path(const uint8_t* buf, uint32_t from, uint32_t n,
                                  bool all_lengths) {
  cost_.assign(n + 1 + kSpareLanes, kInfinite);
  step_.resize(n + 1 + kSpareLanes);
  cost_[0] = 0;
  const uint32_t* c = cand_.data();
  for (uint32_t i = 0; i < n;) {
    const uint32_t base = cost_[i];
    if (found_[i] == kLong) {
      const uint32_t t = *c++;
      const uint32_t sym = t & 0xFFFF;
      uint32_t j = i + sym - 256 + kMinMatch;
      uint32_t v = base + c_price_[sym] + pos_price(t >> 16);
      if (v < cost_[j]) {
        cost_[j] = v;
        step_[j] = t;
      }
      // Nothing inside the match is expanded, so no path may stop there.
      for (uint32_t k = i + 1; k < j; ++k) cost_[k] = kInfinite;
      i = j;
      continue;
    }
    uint32_t lit = base + c_price_[buf[from + i]];
    if (lit < cost_[i + 1]) {
      cost_[i + 1] = lit;
      step_[i + 1] = literal_token(buf[from + i]);
    }
    // Lengths up to a candidate's own are sent with the nearest candidate
    // that reaches them; the quick parse offers the longest match alone.
    const int found = found_[i];
    if (!all_lengths) {
      if (found > 0) {
        c += found;
        const uint32_t t = c[-1];
        const uint32_t sym = t & 0xFFFF;
        const uint32_t j = i + sym - 256 + kMinMatch;
        const uint32_t v = base + c_price_[sym] + pos_price(t >> 16);
        if (v < cost_[j]) {
          cost_[j] = v;
          step_[j] = t;
        }
      }
      ++i;
      continue;
    }
    int len = kMinMatch;
    for (int k = 0; k < found; ++k) {
      const uint32_t t = *c++;
      const int last = static_cast<int>(t & 0xFFFF) - 256 + kMinMatch;
      const uint32_t with_pos = base + pos_price(t >> 16);
      const uint32_t token0 = (t & 0xFFFF0000u) + 256 - kMinMatch;  // + len
      len = relax(i, len, last, with_pos, token0);
    }
    ++i;
  }
  path_.clear();
  for (uint32_t j = n; j > 0;) {
    uint32_t t = step_[j];
    path_.push_back(t);
    uint32_t sym = t & 0xFFFF;
    j -= sym < 256 ? 1 : sym - 256 + kMinMatch;
  }
}

uint64_t OptimalParser::path_price() const {
  uint64_t sum = 0;
  for (uint32_t t : path_) {
    uint32_t sym = t & 0xFFFF;
    sum += c_price_[sym];
    if (sym >= 256) sum += pos_price(t >> 16);
  }
  return sum;
}

void OptimalParser::update_prices() {
  SymbolCounts counts;
  for (uint32_t t : path_) counts.add(t);
  // The last parse weighs as much as all before it: prices follow the data
  // without resting on one span alone.
  for (int i = 0; i < kNC; ++i) {
    counts.c[i] += c_history_[i];
    c_history_[i] = counts.c[i] / 2;
  }
  for (int i = 0; i < kMaxNP; ++i) {
    counts.p[i] += p_history_[i];
    p_history_[i] = counts.p[i] / 2;
  }
  prices_from_counts(counts.c, kNC, c_price_);
  prices_from_counts(counts.p, prm_.np, p_price_);
}

void OptimalParser::parse(BtMatchFinder& mf, const uint8_t* buf, uint32_t from, uint32_t to,
                          uint32_t end, std::vector<uint32_t>& out) {
  const uint32_t n = to - from;
  find_matches(mf, buf, from, n, end);
  if (!primed_) {
    shortest_path(buf, from, n, false);
    update_prices();
    primed_ = true;
  }
  shortest_path(buf, from, n, true);
  const uint32_t paid = cost_[n];
  update_prices();
  // Parsed again only where the data changed under the prices: then the
  // span's own statistics find a shorter path.
  if (reparse_ && uint64_t{paid} * 100 > path_price() * (100 + kReparsePercent)) {
    shortest_path(buf, from, n, true);
    update_prices();
  }
  out.insert(out.end(), path_.rbegin(), path_.rend());
}

}  // namespace lzh
