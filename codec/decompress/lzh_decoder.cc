#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/common/bit_reader.h"
#include "codec/common/huffman_code.h"
#include "codec/common/lzh_codec.h"
#include "codec/common/lzh_params.h"

namespace lzh {

namespace {

// Output is produced into a linear buffer holding the window plus this much;
// when full, everything but the last window is handed on.
constexpr size_t kOutChunk = 1 << 16;
constexpr size_t kCopySlack = kMaxMatch + 16;
constexpr int kTokenBits = 2 * kMaxCodeLen + 16;
static_assert(kTokenBits <= BitReader::kRefillBits, "a token must fit in one refill");
static_assert(kMaxNP - 2 <= 16, "position extra bits");

struct Tables {
  HuffmanDecoder t, c, p;
};

class Decoder {
 public:
  Decoder(const Params& prm, ByteSource& in, uint64_t compressed, uint64_t original,
          ByteSink& out)
      : prm_(prm), br_(in, compressed), out_(out),
        // Not zeroed: no match may reach a byte not yet written.
        win_(new uint8_t[std::min<uint64_t>(prm.window + kOutChunk, original) + kCopySlack]),
        tables_(new Tables) {}

  CodecResult run(uint64_t original_size) {
    CodecResult r;
    r.status = decode_all(original_size);
    if (r.status == CodecStatus::kOk && !flush()) r.status = CodecStatus::kWriteError;
    if (r.status == CodecStatus::kDataError && br_.read_error()) r.status = CodecStatus::kReadError;
    r.in_bytes = br_.bytes_in();
    r.out_bytes = out_bytes_;
    r.crc = crc_;
    return r;
  }

 private:
  CodecStatus decode_all(uint64_t original_size) {
    uint64_t left = original_size;
    while (left > 0) {
      uint32_t count = br_.get(16);
      if (count == 0) return CodecStatus::kDataError;
      if (!read_length_list(tables_->t, kNT, kTBits, true)) return CodecStatus::kDataError;
      if (!read_c_table()) return CodecStatus::kDataError;
      if (!read_length_list(tables_->p, prm_.np, prm_.pbit, false)) return CodecStatus::kDataError;
      if (br_.overrun()) return CodecStatus::kDataError;
      CodecStatus s = decode_tokens(count, left);
      if (s != CodecStatus::kOk) return s;
    }
    return CodecStatus::kOk;
  }

  // Temp and position tables.
  bool read_length_list(HuffmanDecoder& d, int nsym, int width, bool skip_field) {
    int n = static_cast<int>(br_.get(width));
    if (n == 0) {
      int s = static_cast<int>(br_.get(width));
      if (s >= nsym) return false;
      d.init_single(s);
      return true;
    }
    if (n > nsym) return false;
    uint8_t lens[kMaxNP > kNT ? kMaxNP : kNT] = {};
    int i = 0;
    while (i < n) {
      int v = static_cast<int>(br_.get(3));
      if (v == 7) {
        while (br_.get(1)) {
          if (++v > kMaxCodeLen) return false;
        }
      }
      lens[i++] = static_cast<uint8_t>(v);
      if (skip_field && i == 3) {
        int k = static_cast<int>(br_.get(2));
        if (i + k > n) return false;
        i += k;
      }
    }
    return d.init(lens, nsym);
  }

  bool read_c_table() {
    int n = static_cast<int>(br_.get(kCBits));
    if (n == 0) {
      int s = static_cast<int>(br_.get(kCBits));
      if (s >= kNC) return false;
      tables_->c.init_single(s);
      return true;
    }
    if (n > kNC) return false;
    uint8_t lens[kNC] = {};
    int i = 0;
    while (i < n) {
      int sym = tables_->t.decode(br_);
      if (sym < 0) return false;
      if (sym <= 2) {
        int run = sym == 0 ? 1 : sym == 1 ? static_cast<int>(br_.get(4)) + 3
                                          : static_cast<int>(br_.get(kCBits)) + 20;
        if (i + run > n) return false;
        i += run;
      } else {
        lens[i++] = static_cast<uint8_t>(sym - 2);
      }
      if (br_.overrun()) return false;
    }
    return tables_->c.init(lens, kNC);
  }

  CodecStatus decode_tokens(uint32_t count, uint64_t& left) {
    const HuffmanDecoder& c = tables_->c;
    const HuffmanDecoder& p = tables_->p;
    uint8_t* const w = win_.get();
    const size_t limit = prm_.window + kOutChunk;
    BitReader::Local br(br_);
    size_t pos = pos_;
    uint64_t reach = produced_ + pos;  // bytes a match may reach back over
    uint64_t n = left;
    CodecStatus status = CodecStatus::kOk;
    while (count-- > 0 && n > 0) {
      // A token is at most a C code, a position code and 16 bits more.
      br.ensure(kTokenBits);
      int sym = c.decode_in_hand(br);
      if (sym < 0 || br.overrun()) {
        status = CodecStatus::kDataError;
        break;
      }
      if (sym < 256) {
        w[pos++] = static_cast<uint8_t>(sym);
        ++reach;
        --n;
      } else {
        uint32_t len = static_cast<uint32_t>(sym) - 256 + kMinMatch;
        int pc = p.decode_in_hand(br);
        if (pc < 0) {
          status = CodecStatus::kDataError;
          break;
        }
        uint32_t dist = pc <= 1 ? static_cast<uint32_t>(pc) + 1
                                : (uint32_t{1} << (pc - 1)) + br.get_in_hand(pc - 1) + 1;
        if (br.overrun() || dist > reach) {
          status = CodecStatus::kDataError;
          break;
        }
        // Some writers (MorphOS LHA) let the last match run past the end.
        if (len > n) len = static_cast<uint32_t>(n);
        copy_match(w + pos, dist, len);
        pos += len;
        reach += len;
        n -= len;
      }
      if (pos >= limit) {
        pos_ = pos;
        if (!flush()) {
          status = CodecStatus::kWriteError;
          break;
        }
        pos = pos_;
      }
    }
    pos_ = pos;
    left = n;
    return status;
  }

  // Copies len bytes from dist back; may write up to 15 bytes past the end
  // (the window has room), never reading a byte not yet written.
  static void copy_match(uint8_t* dst, uint32_t dist, uint32_t len) {
    const uint8_t* src = dst - dist;
    if (dist >= 16) {
      for (uint32_t k = 0; k < len; k += 16) std::memcpy(dst + k, src + k, 16);
    } else if (dist >= 8) {
      for (uint32_t k = 0; k < len; k += 8) std::memcpy(dst + k, src + k, 8);
    } else {
      for (uint32_t k = 0; k < len; ++k) dst[k] = src[k];
    }
  }

  // Hands on what is new and keeps the last window for later matches.
  bool flush() {
    size_t n = pos_ - start_;
    if (n > 0) {
      crc_ = crc16_update(crc_, win_.get() + start_, n);
      if (!out_.put(win_.get() + start_, n)) return false;
      out_bytes_ += n;
    }
    start_ = pos_;
    if (pos_ > prm_.window) {
      size_t drop = pos_ - prm_.window;
      std::memmove(win_.get(), win_.get() + drop, prm_.window);
      produced_ += drop;
      pos_ -= drop;
      start_ = pos_;
    }
    return true;
  }

  Params prm_;
  BitReader br_;
  ByteSink& out_;
  std::unique_ptr<uint8_t[]> win_;
  std::unique_ptr<Tables> tables_;
  size_t pos_ = 0;            // next output index in win_
  size_t start_ = 0;          // first index not yet handed on
  uint64_t produced_ = 0;     // bytes dropped from the front of win_
  uint64_t out_bytes_ = 0;
  uint16_t crc_ = 0;
};

}  // namespace

CodecResult decode(const Method& m, ByteSource& in, uint64_t compressed_size,
                   uint64_t original_size, ByteSink& out) {
  Decoder d(params_for(m.dict_bits), in, compressed_size, original_size, out);
  return d.run(original_size);
}

}  // namespace lzh
