// The -lh5-/-lh6-/-lh7- encoder. One class over 300 lines: the buffer, both
// parsers and the block boundaries share its state and its per-token hot path.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/common/bit_writer.h"
#include "codec/compress/coder_memory.h"
#include "codec/compress/bt_match_finder.h"
#include "codec/compress/lz_match_finder.h"
#include "codec/compress/lzh_block_writer.h"
#include "codec/common/lzh_codec.h"
#include "codec/compress/lzh_optimal_parser.h"
#include "codec/common/lzh_params.h"

namespace lzh {

namespace {

struct Effort {
  int hash_bits;
  int chain;        // candidates looked at per position
  int good;         // a previous match this long quarters the lazy search
  int max_lazy;     // a match this long is taken without a lazy look
  int nice;         // stop searching at this length
  uint32_t too_far; // a 3-byte match further than this costs more than 3 literals
  uint32_t segment_tokens;  // block boundaries are chosen between segments
  bool optimal;             // cost-based parsing instead of lazy matching
  bool reparse;             // spans whose statistics moved are parsed again
  bool skip_unmatched;      // bytes that have not matched for a while are searched sparsely
  // A coder that starts inside the data parses this much before its start
  // for the prices; with `lone_window` the window before that is added as
  // lone tree roots instead of whole tree updates.
  uint32_t warm_span;
  bool lone_window;
};

// -lh5- is the everyday method and must stay fast; -lh6-/-lh7- are chosen for
// size and get the cost-based parser over binary trees (`chain` is then the
// tree nodes visited). -lh7-'s bounds were chosen on the clock: deeper and
// longer searches and second parses buy about 0.2% of size for a quarter
// more time. Sparse searches of data that does not match (compressed files)
// save 3-4% of the time for under 0.01% of size; a light start of each
// chunk of a large member saves about 4% of that member's time for 0.2% of
// its size; a nice length of 56 rather than 64 about 2% for 0.03%.
Effort effort_for(int dict_bits) {
  constexpr uint32_t kSpan = OptimalParser::kMaxSpan;
  if (dict_bits <= 13) return Effort{15, 52, 32, 128, 256, 1024, 512, false, false, false, 0, false};
  if (dict_bits <= 15)
    return Effort{16, 16, 32, 128, 128, 8192, 512, true, true, false, kSpan, false};
  return Effort{16, 16, 32, 128, 56, 8192, 256, true, false, true, kSpan / 4, true};
}

// Bytes of input kept after the window; the buffer slides by about this much.
// Lazy matching fills what the hash chains can index instead.
constexpr uint32_t kChunk = 1 << 16;
constexpr int kMinHashBits = 8;
// Lookahead needed for a full-length match plus one lazy step.
constexpr uint32_t kLookahead = kMaxMatch + 2;
// Bytes after the data that hashing and word-wide compares may read.
constexpr uint32_t kSlack = 8;
// After this many searches in a row found nothing (compressed or random
// bytes), positions are only added to the chains and coded as literals,
// with a search every few of them: one more per kSkipGrowth misses, at most
// kMaxSkip apart. Data that starts matching again is back to a search at
// every byte after its first match.
constexpr uint32_t kSkipAfter = 128;
constexpr int kSkipGrowth = 6;
constexpr uint32_t kMaxSkip = 16;

using Tokens = PageVector<uint32_t>;

// An encoder's buffer, token lists, hash chains or trees and parser
// tables, kept for the next encoder (coder_memory.h). Each encoder sizes
// and clears what it uses.
struct Workspace {
  PageVector<uint8_t> buf;
  Tokens cur, pending;
  std::unique_ptr<MatchFinder> mf;
  std::unique_ptr<BtMatchFinder> bt;
  OptimalScratch parser;
  std::vector<uint32_t> span_tokens;
};

KeptObjects<Workspace>& workspaces() {
  // Never destroyed: encoders may still run while the process exits.
  static KeptObjects<Workspace>* kept = new KeptObjects<Workspace>;
  return *kept;
}

class Encoder {
 public:
  // The first `prime` bytes (at most the window) are only searched, not
  // coded. Unless `last`, the blocks end as they are, for more to follow.
  Encoder(const Params& prm, ByteSource& in, ByteSink& out, uint32_t prime = 0, bool last = true)
      : prm_(prm),
        prime_(prime),
        last_(last),
        eff_(effort_for(prm.dict_bits)),
        in_(in),
        cap_(eff_.optimal ? prm.window + kChunk + kLookahead : MatchFinder::kMaxPositions),
        ws_(workspaces().take()),
        buf_(ws_->buf),
        bw_(out),
        plan_(new BlockPlan),
        cur_(ws_->cur),
        pending_(ws_->pending) {
    if (buf_.size() < cap_ + kSlack) buf_.resize(cap_ + kSlack);
    cur_.clear();
    pending_.clear();
    // The most they hold, once for the workspace: growing them gave back a
    // mapping each time, which stalls every thread.
    const size_t most = kMaxBlockTokens + size_t{eff_.segment_tokens};
    if (cur_.capacity() < most) cur_.reserve(most);
    if (pending_.capacity() < most) pending_.reserve(most);
  }
  ~Encoder() {
    if (mf_) ws_->mf = std::move(mf_);
    if (bt_) ws_->bt = std::move(bt_);
    workspaces().give_back(std::move(ws_));
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  CodecResult run() {
    CodecResult r;
    parse();
    finish();
    bits_ = bw_.bits();
    bool wrote = bw_.finish();
    r.in_bytes = in_bytes_;
    r.out_bytes = bw_.bytes_out();
    r.crc = crc_;
    if (read_error_) r.status = CodecStatus::kReadError;
    else if (!wrote) r.status = CodecStatus::kWriteError;
    return r;
  }

  // Bits written before the zero padding.
  uint64_t bits() const { return bits_; }

 private:
  void fill() {
    while (end_ < cap_ && !eof_) {
      long got = in_.read(buf_.data() + end_, cap_ - end_);
      if (got <= 0) {
        if (got < 0) read_error_ = true;
        eof_ = true;
        break;
      }
      crc_ = crc16_update(crc_, buf_.data() + end_, static_cast<size_t>(got));
      in_bytes_ += static_cast<uint64_t>(got);
      end_ += static_cast<uint32_t>(got);
      written_ = std::max(written_, end_);
    }
    // The buffer is not cleared when made (most members are small): what
    // is read past the data and was never written reads as zero, so that
    // the output depends on the input alone.
    if (eof_ && written_ < end_ + kSlack) {
      std::memset(buf_.data() + written_, 0, end_ + kSlack - written_);
      written_ = end_ + kSlack;
    }
  }

  // Drops bytes no match can reach any more (one extra for the lazy literal).
  void slide() {
    if (pos_ <= prm_.window + 1) return;
    uint32_t shift = pos_ - prm_.window - 1;
    std::memmove(buf_.data(), buf_.data() + shift, end_ - shift);
    pos_ -= shift;
    end_ -= shift;
    if (mf_) mf_->slide(shift, end_ + shift);
    if (bt_) bt_->slide(shift, end_ + shift);
  }

  void emit(uint32_t token) {
    if (cur_.size() == cur_.capacity()) {
      // cur_ holds a block and the segment being judged: no more than that.
      size_t most = kMaxBlockTokens + size_t{eff_.segment_tokens};
      cur_.reserve(std::min(most, std::max<size_t>(2 * cur_.capacity(), 1024)));
    }
    cur_.push_back(token);
    seg_.add(token);
    if (seg_.tokens >= eff_.segment_tokens) end_segment();
  }

  // Block boundaries: each segment of tokens either joins the block being
  // built or, when coding them apart is cheaper, starts the next block.
  void end_segment() {
    if (seg_.tokens == 0) return;
    int64_t seg_cost = estimated_cost(seg_, prm_);
    if (blk_.tokens == 0) {
      blk_ = seg_;
      blk_cost_ = seg_cost;
    } else {
      const bool fits = blk_.tokens + seg_.tokens <= kMaxBlockTokens;
      int64_t joint = fits ? estimated_cost_joined(blk_, blk_cost_, seg_, prm_) : 0;
      if (!fits || blk_cost_ + seg_cost < joint) {
        close_block(blk_.tokens);
        blk_ = seg_;
        blk_cost_ = seg_cost;
      } else {
        blk_.add(seg_);
        blk_cost_ = joint;
      }
    }
    seg_ = SymbolCounts();
  }

  // The first n tokens of cur_ (counted in blk_) are a block; it is written
  // once the next one is known not to be a short last block.
  void close_block(size_t n) {
    if (!pending_.empty()) write(pending_, pending_counts_);
    pending_.assign(cur_.begin(), cur_.begin() + static_cast<long>(n));
    pending_counts_ = blk_;
    cur_.erase(cur_.begin(), cur_.begin() + static_cast<long>(n));
  }

  void insert_range(uint32_t from, uint32_t to) {
    for (uint32_t q = from; q < to; ++q)
      if (q + kMinMatch <= end_) {
        if (mf_) mf_->insert(buf_.data(), q);
        else bt_->insert(buf_.data(), q, end_, eff_.chain, eff_.nice);
      }
  }

  void parse() {
    fill();
    // Input that fits in one buffer gets tables sized to it: small members
    // are common and should not pay for a full window.
    uint32_t positions = eof_ ? end_ : cap_;
    int hash_bits = eff_.hash_bits;
    while (hash_bits > kMinHashBits && (uint32_t{1} << (hash_bits - 1)) >= positions) --hash_bits;
    if (eff_.optimal && ws_->bt) {
      bt_ = std::move(ws_->bt);
      bt_->reset(prm_.window, positions, hash_bits);
    } else if (eff_.optimal) {
      bt_ = std::make_unique<BtMatchFinder>(prm_.window, positions, hash_bits);
    } else if (ws_->mf) {
      mf_ = std::move(ws_->mf);
      mf_->reset(prm_.window, positions, hash_bits);
    } else {
      mf_ = std::make_unique<MatchFinder>(prm_.window, positions, hash_bits);
    }
    if (!eff_.optimal) insert_range(0, prime_);
    pos_ = prime_;
    if (eff_.optimal) parse_optimal();
    else parse_lazy();
  }

  void parse_optimal() {
    OptimalParser parser(prm_, eff_.chain, eff_.nice, eff_.reparse, eff_.skip_unmatched,
                         ws_->parser);
    std::vector<uint32_t>& tokens = ws_->span_tokens;
    tokens.clear();
    if (prime_ > 0) {
      // Parsing the bytes just before the start (and dropping their tokens)
      // gives the prices a continuing stream would have had.
      uint32_t warm = prime_ > eff_.warm_span ? prime_ - eff_.warm_span : 0;
      if (!eff_.lone_window) insert_range(0, warm);
      else
        for (uint32_t q = 0; q < warm; ++q)
          if (q + kMinMatch <= end_) bt_->insert_alone(buf_.data(), q);
      parser.parse(*bt_, buf_.data(), warm, prime_, end_, tokens);
      tokens.clear();
    }
    for (;;) {
      if (!eof_ && end_ - pos_ < kLookahead) {
        slide();
        fill();
        continue;
      }
      if (pos_ >= end_) break;
      // Leave a full match of lookahead unless the input has ended.
      uint32_t to = eof_ ? end_ : end_ - kMaxMatch;
      to = std::min(to, pos_ + OptimalParser::kMaxSpan);
      tokens.clear();
      parser.parse(*bt_, buf_.data(), pos_, to, end_, tokens);
      for (uint32_t t : tokens) emit(t);
      pos_ = to;
    }
  }

  // Whether a match one byte later is worth a literal: longer, and not so
  // much further away that its position costs more than the length saves.
  static int gain(const Match& m) {
    return 4 * m.len - (32 - __builtin_clz(m.dist));
  }
  static bool better(const Match& cur, const Match& prev) {
    return cur.len > prev.len && gain(cur) > gain(prev);
  }

  // The loop keeps its state in locals: the token stores would otherwise
  // make the compiler reload the members at every byte.
  void parse_lazy() {
    MatchFinder& mf = *mf_;
    const Effort eff = eff_;
    const uint8_t* b = buf_.data();
    uint32_t pos = pos_, end = end_;
    // Positions below this have the 3 bytes a hash needs.
    uint32_t hashable = end >= kMinMatch ? end - kMinMatch + 1 : 0;
    auto insert = [&](uint32_t from, uint32_t to) {
      to = std::min(to, hashable);
      for (uint32_t q = from; q < to; ++q) mf.insert(b, q);
    };
    bool have_prev = false;
    Match prev;
    uint32_t misses = 0;  // searches in a row that found nothing
    for (;;) {
      if (end - pos < kLookahead && !eof_) {
        pos_ = pos;
        slide();
        fill();
        b = buf_.data();
        pos = pos_;
        end = end_;
        hashable = end >= kMinMatch ? end - kMinMatch + 1 : 0;
        continue;
      }
      if (pos >= end) break;
      uint32_t avail = end - pos;
      if (have_prev && prev.len >= eff.max_lazy) {
        uint32_t stop = pos - 1 + static_cast<uint32_t>(prev.len);
        insert(pos, stop);
        emit(match_token(prev.len, prev.dist));
        pos = stop;
        have_prev = false;
        continue;
      }
      if (misses >= kSkipAfter && have_prev && prev.len == 0) {
        // A literal is pending at pos - 1: each skipped position leaves its
        // own byte pending in the same way.
        uint32_t n = std::min(kMaxSkip, 1 + ((misses - kSkipAfter) >> kSkipGrowth)) - 1;
        n = std::min(n, avail > kLookahead ? avail - kLookahead : 0);
        for (uint32_t k = 0; k < n; ++k, ++pos) {
          emit(literal_token(b[pos - 1]));
          mf.insert(b, pos);
        }
        misses += n;
        avail -= n;
      }
      Match cur;
      if (avail >= kMinMatch) {
        int max_len = static_cast<int>(std::min<uint32_t>(kMaxMatch, avail));
        int depth = (have_prev && prev.len >= eff.good) ? eff.chain >> 2 : eff.chain;
        cur = mf.find(b, pos, max_len, have_prev ? prev.len : 0, depth, eff.nice);
        if (cur.len == kMinMatch && cur.dist > eff.too_far) cur.len = 0;
      }
      misses = cur.len ? 0 : misses + 1;
      if (have_prev && prev.len >= kMinMatch && !better(cur, prev)) {
        uint32_t stop = pos - 1 + static_cast<uint32_t>(prev.len);
        insert(pos + 1, stop);
        emit(match_token(prev.len, prev.dist));
        pos = stop;
        have_prev = false;
      } else {
        if (have_prev) emit(literal_token(b[pos - 1]));
        have_prev = true;
        prev = cur;
        ++pos;
      }
    }
    pos_ = pos;
    if (have_prev) {
      if (prev.len >= kMinMatch) emit(match_token(prev.len, prev.dist));
      else emit(literal_token(b[pos - 1]));
    }
  }

  // Plans a block from the counts of its tokens and writes it.
  void write(const Tokens& toks, const SymbolCounts& counts,
             bool explicit_tables = false) {
    plan_block(counts, prm_, explicit_tables, *plan_);
    write_block(bw_, toks.data(), toks.size(), prm_, *plan_);
  }

  // The last block must start kMinLastBlockBits before the end: merge a short
  // one into the block before, or send it with full tables.
  void finish() {
    end_segment();
    // Every token not yet pending is in blk_ now.
    SymbolCounts& cur_counts = blk_;
    if (!last_) {
      if (!pending_.empty()) write(pending_, pending_counts_);
      if (!cur_.empty()) write(cur_, cur_counts);
      return;
    }
    if (cur_.empty()) {
      cur_.swap(pending_);
      cur_counts = pending_counts_;
    }
    if (cur_.empty()) return;
    plan_block(cur_counts, prm_, false, *plan_);
    if (block_bits(cur_counts, prm_, *plan_) >= kMinLastBlockBits) {
      if (!pending_.empty()) {
        BlockPlan last = *plan_;
        write(pending_, pending_counts_);
        *plan_ = last;
      }
      write_block(bw_, cur_.data(), cur_.size(), prm_, *plan_);
      return;
    }
    if (!pending_.empty() && pending_.size() + cur_.size() <= kMaxBlockTokens) {
      pending_.insert(pending_.end(), cur_.begin(), cur_.end());
      cur_.swap(pending_);
      pending_.clear();
      cur_counts.add(pending_counts_);
      plan_block(cur_counts, prm_, false, *plan_);
      if (block_bits(cur_counts, prm_, *plan_) >= kMinLastBlockBits) {
        write_block(bw_, cur_.data(), cur_.size(), prm_, *plan_);
        return;
      }
    }
    if (!pending_.empty()) write(pending_, pending_counts_);
    write(cur_, cur_counts, true);
  }

  Params prm_;
  uint32_t prime_;
  bool last_;
  uint64_t bits_ = 0;
  Effort eff_;
  ByteSource& in_;
  uint32_t cap_;
  std::unique_ptr<Workspace> ws_;
  PageVector<uint8_t>& buf_;
  uint32_t written_ = 0;  // bytes below this were written at some time
  std::unique_ptr<MatchFinder> mf_;     // lazy matching
  std::unique_ptr<BtMatchFinder> bt_;   // cost-based parsing
  BitWriter bw_;
  std::unique_ptr<BlockPlan> plan_;
  Tokens& cur_;
  Tokens& pending_;
  SymbolCounts blk_, seg_, pending_counts_;
  int64_t blk_cost_ = 0;
  uint32_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  bool read_error_ = false;
  uint64_t in_bytes_ = 0;
  uint16_t crc_ = 0;
};

}  // namespace

CodecResult encode(const Method& m, ByteSource& in, ByteSink& out) {
  Encoder e(params_for(m.dict_bits), in, out);
  return e.run();
}

namespace {

class VectorSink : public ByteSink {
 public:
  explicit VectorSink(std::vector<uint8_t>& v) : v_(v) {}
  bool put(const uint8_t* data, size_t n) override {
    v_.insert(v_.end(), data, data + n);
    return true;
  }

 private:
  std::vector<uint8_t>& v_;
};

}  // namespace

uint64_t encode_run(const Method& m, const uint8_t* data, size_t prime, size_t n, bool last,
                    std::vector<uint8_t>& out) {
  Params prm = params_for(m.dict_bits);
  if (prime > prm.window) {
    data += prime - prm.window;
    n -= prime - prm.window;
    prime = prm.window;
  }
  MemorySource src(data, n);
  VectorSink sink(out);
  Encoder e(prm, src, sink, static_cast<uint32_t>(prime), last);
  e.run();
  return e.bits();
}

uint64_t encode_run(const Method& m, ByteSource& in, size_t prime, bool last,
                    std::vector<uint8_t>& out) {
  Params prm = params_for(m.dict_bits);
  VectorSink sink(out);
  Encoder e(prm, in, sink, static_cast<uint32_t>(prime), last);
  e.run();
  return e.bits();
}

}  // namespace lzh
