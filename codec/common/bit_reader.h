// MSB-first bit input from at most `limit` bytes of a source. Past the limit
// it supplies zero bits and records that they were consumed (overrun), so a
// decoder never reads outside its data and can reject a truncated stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/common/codec.h"

namespace lzh {

class BitReader {
 public:
  static constexpr size_t kBufferSize = 1 << 15;
  // Bits in hand after refill(), at the least.
  static constexpr int kRefillBits = 56;

  BitReader(ByteSource& src, uint64_t limit)
      : src_(src),
        remaining_(limit),
        size_(limit < kBufferSize ? static_cast<size_t>(limit) : kBufferSize),
        buf_(new uint8_t[size_ + 8]) {}

  // The next n bits (1 <= n <= 32) without consuming them.
  uint32_t peek(int n) {
    ensure(n);
    return peek_in_hand(n);
  }
  void skip(int n) {
    acc_ <<= n;
    nbits_ -= n;
  }
  uint32_t get(int n) {
    uint32_t v = peek(n);
    skip(n);
    return v;
  }

  // Makes at least n bits (n <= kRefillBits) available to the *_in_hand
  // calls, which then check nothing: one test covers a whole token.
  void ensure(int n) {
    if (nbits_ < n) refill();
  }
  uint32_t peek_in_hand(int n) const { return static_cast<uint32_t>(acc_ >> (64 - n)); }
  uint32_t get_in_hand(int n) {
    uint32_t v = peek_in_hand(n);
    skip(n);
    return v;
  }

  // The reader's bits in locals for a hot loop, where the loop's byte
  // stores would otherwise send them back to memory at every step. Use the
  // reader itself only once this is gone.
  class Local {
   public:
    explicit Local(BitReader& r) : r_(r), acc_(r.acc_), nbits_(r.nbits_) {}
    ~Local() { store(); }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;

    void ensure(int n) {
      if (r_.len_ - r_.pos_ >= 8) {
        // Topped up whether or not needed: a test of the bits in hand would
        // be taken about every other token, and mispredicted as often.
        acc_ |= load_be64(r_.buf_.get() + r_.pos_) >> nbits_;
        r_.pos_ += static_cast<size_t>((63 - nbits_) >> 3);
        nbits_ |= kRefillBits;
        return;
      }
      if (nbits_ >= n) return;
      store();
      r_.refill_slow();
      acc_ = r_.acc_;
      nbits_ = r_.nbits_;
    }
    uint32_t peek_in_hand(int n) const { return static_cast<uint32_t>(acc_ >> (64 - n)); }
    void skip(int n) {
      acc_ <<= n;
      nbits_ -= n;
    }
    uint32_t get_in_hand(int n) {
      uint32_t v = peek_in_hand(n);
      skip(n);
      return v;
    }
    bool overrun() const {
      return r_.zero_bytes_ != 0 && r_.zero_bytes_ * 8 > static_cast<uint64_t>(nbits_);
    }

   private:
    void store() {
      r_.acc_ = acc_;
      r_.nbits_ = nbits_;
    }
    BitReader& r_;
    uint64_t acc_;
    int nbits_;
  };

  // True once a bit beyond the limit has been consumed.
  bool overrun() const {
    return zero_bytes_ != 0 && zero_bytes_ * 8 > static_cast<uint64_t>(nbits_);
  }
  bool read_error() const { return read_error_; }
  // Bytes taken from the source so far.
  uint64_t bytes_in() const { return bytes_in_; }

 private:
  static uint64_t load_be64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
  }

  void refill() {
    if (len_ - pos_ >= 8) {
      // Whole bytes only: the low bits left over are the next bytes' own
      // bits, so OR-ing them in again later is harmless.
      acc_ |= load_be64(buf_.get() + pos_) >> nbits_;
      pos_ += static_cast<size_t>((63 - nbits_) >> 3);
      nbits_ |= kRefillBits;
      return;
    }
    refill_slow();
  }

  void refill_slow() {
    while (nbits_ <= kRefillBits) {
      if (pos_ == len_ && !fill_buffer()) {
        ++zero_bytes_;
        nbits_ += 8;
        continue;
      }
      if (len_ - pos_ >= 8) {
        refill();
        return;
      }
      acc_ |= static_cast<uint64_t>(buf_[pos_++]) << (56 - nbits_);
      nbits_ += 8;
    }
  }

  bool fill_buffer() {
    pos_ = len_ = 0;
    if (remaining_ == 0 || read_error_) return false;
    size_t want = remaining_ < size_ ? static_cast<size_t>(remaining_) : size_;
    long got = src_.read(buf_.get(), want);
    if (got <= 0) {
      // A source that ends early is a truncated member; an error is reported as such.
      if (got < 0) read_error_ = true;
      remaining_ = 0;
      return false;
    }
    len_ = static_cast<size_t>(got);
    remaining_ -= static_cast<uint64_t>(got);
    bytes_in_ += static_cast<uint64_t>(got);
    return true;
  }

  ByteSource& src_;
  uint64_t remaining_;
  size_t size_;
  std::unique_ptr<uint8_t[]> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t acc_ = 0;  // next bits, left-aligned
  int nbits_ = 0;
  uint64_t zero_bytes_ = 0;
  uint64_t bytes_in_ = 0;
  bool read_error_ = false;
};

}  // namespace lzh
