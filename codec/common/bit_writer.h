// MSB-first bit output: each field's most significant bit goes first, the last
// byte is padded with zero bits. Buffered; a sink failure is latched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/common/codec.h"

namespace lzh {

class BitWriter {
 public:
  static constexpr size_t kBufferSize = 1 << 16;

  explicit BitWriter(ByteSink& sink) : sink_(sink), buf_(new uint8_t[kBufferSize + 8]) {}

  // Writes the low n bits of v (v < 2^n, n <= 32).
  void put(uint32_t v, int n) {
    acc_ = (acc_ << n) | v;
    nbits_ += n;
    if (nbits_ >= 32) {
      nbits_ -= 32;
      store32(buf_.get() + pos_, static_cast<uint32_t>(acc_ >> nbits_));
      pos_ += 4;
      if (pos_ >= kBufferSize) flush_buffer();
    }
  }

  // The writer's state held in locals for a loop of put() calls, so that
  // the stores into the buffer do not make the compiler reload it at every
  // field. The writer must not be used while a Local lives; its state is
  // given back when the Local is destroyed.
  class Local {
   public:
    explicit Local(BitWriter& w)
        : w_(w), buf_(w.buf_.get()), pos_(w.pos_), acc_(w.acc_), nbits_(w.nbits_) {}
    ~Local() {
      w_.pos_ = pos_;
      w_.acc_ = acc_;
      w_.nbits_ = nbits_;
    }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;

    // As BitWriter::put.
    void put(uint32_t v, int n) {
      acc_ = (acc_ << n) | v;
      nbits_ += n;
      if (nbits_ >= 32) {
        nbits_ -= 32;
        store32(buf_ + pos_, static_cast<uint32_t>(acc_ >> nbits_));
        pos_ += 4;
        if (pos_ >= kBufferSize) {
          w_.pos_ = pos_;
          w_.flush_buffer();
          pos_ = 0;
        }
      }
    }

   private:
    BitWriter& w_;
    uint8_t* const buf_;
    size_t pos_;
    uint64_t acc_;
    int nbits_;
  };

  // Pads to a byte boundary with zeros and hands everything to the sink.
  // Returns false when the sink failed at any point.
  bool finish() {
    while (nbits_ >= 8) {
      nbits_ -= 8;
      buf_[pos_++] = static_cast<uint8_t>(acc_ >> nbits_);
    }
    if (nbits_ > 0) {
      buf_[pos_++] = static_cast<uint8_t>(acc_ << (8 - nbits_));
      nbits_ = 0;
    }
    flush_buffer();
    return ok_;
  }

  // Bits written so far (after finish(), with the padding).
  uint64_t bits() const { return (done_ + pos_) * 8 + static_cast<uint64_t>(nbits_); }
  uint64_t bytes_out() const { return out_; }
  bool ok() const { return ok_; }

 private:
  // Most significant byte first.
  static void store32(uint8_t* p, uint32_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap32(w);
#endif
    std::memcpy(p, &w, 4);
  }
  void flush_buffer() {
    if (pos_ > 0 && ok_) {
      ok_ = sink_.put(buf_.get(), pos_);
      if (ok_) out_ += pos_;
    }
    done_ += pos_;
    pos_ = 0;
  }

  ByteSink& sink_;
  std::unique_ptr<uint8_t[]> buf_;  // not cleared: only written bytes are read
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  int nbits_ = 0;
  uint64_t done_ = 0;  // bytes handed on (or lost to a failed sink)
  uint64_t out_ = 0;
  bool ok_ = true;
};

// Same interface, counts bits only: used to size a block before writing it.
class BitCounter {
 public:
  void put(uint32_t, int n) { bits_ += static_cast<uint64_t>(n); }
  uint64_t bits() const { return bits_; }

 private:
  uint64_t bits_ = 0;
};

}  // namespace lzh
