// MSB-first bit input from at most `limit` bytes of a source. Past the limit
// it supplies zero bits and records that they were consumed (overrun), so a
// decoder never reads outside its data and can reject a truncated stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/common/codec.h"

namespace lzh {

class BitReader {
 public:
  static constexpr size_t kBufferSize = 1 << 15;

  BitReader(ByteSource& src, uint64_t limit)
      : src_(src), remaining_(limit), buf_(limit < kBufferSize ? static_cast<size_t>(limit) : kBufferSize) {}

  // The next n bits (1 <= n <= 32) without consuming them.
  uint32_t peek(int n) {
    if (nbits_ < n) refill();
    return static_cast<uint32_t>(acc_ >> (64 - n));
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

  // True once a bit beyond the limit has been consumed.
  bool overrun() const { return zero_bytes_ * 8 > static_cast<uint64_t>(nbits_); }
  bool read_error() const { return read_error_; }
  // Bytes taken from the source so far.
  uint64_t bytes_in() const { return bytes_in_; }

 private:
  void refill() {
    while (nbits_ <= 56) {
      if (pos_ == len_ && !fill_buffer()) {
        ++zero_bytes_;
        nbits_ += 8;
        continue;
      }
      if (len_ - pos_ >= 8 && nbits_ <= 56) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | buf_[pos_ + i];
        int k = (63 - nbits_) >> 3;
        // Only whole bytes are counted; the remaining low bits are the next
        // bytes' own bits, so OR-ing them again later is harmless.
        acc_ |= v >> nbits_;
        pos_ += static_cast<size_t>(k);
        nbits_ += 8 * k;
        return;
      }
      acc_ |= static_cast<uint64_t>(buf_[pos_++]) << (56 - nbits_);
      nbits_ += 8;
    }
  }

  bool fill_buffer() {
    pos_ = len_ = 0;
    if (remaining_ == 0 || read_error_) return false;
    size_t want = remaining_ < buf_.size() ? static_cast<size_t>(remaining_) : buf_.size();
    long got = src_.read(buf_.data(), want);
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
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t acc_ = 0;  // next bits, left-aligned
  int nbits_ = 0;
  uint64_t zero_bytes_ = 0;
  uint64_t bytes_in_ = 0;
  bool read_error_ = false;
};

}  // namespace lzh
