#include "codec/compress/bit_joiner.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes gathered before each put to the sink.
constexpr size_t kJoinBuffer = size_t{1} << 16;
// Bytes shifted into a buffer on the stack before they are put.
constexpr size_t kShiftBatch = 4096;

uint64_t from_big_endian(uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return w;
#else
  return __builtin_bswap64(w);
#endif
}

}  // namespace

BitJoiner::BitJoiner(ByteSink& sink) : sink_(sink) { buf_.reserve(kJoinBuffer + 16); }

void BitJoiner::append(const uint8_t* p, uint64_t nbits) {
  size_t whole = static_cast<size_t>(nbits / 8);
  int rest = static_cast<int>(nbits % 8);
  if (held_bits_ == 0) {
    put_bytes(p, whole);
  } else {
    // Eight bytes at a time, shifted as one big-endian word.
    const int s = held_bits_;
    size_t i = 0;
    uint8_t words[kShiftBatch];
    while (i + 8 <= whole) {
      size_t n = 0;
      for (; n + 8 <= sizeof words && i + 8 <= whole; i += 8, n += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        w = from_big_endian(w);
        uint64_t o = (static_cast<uint64_t>(held_) << 56) | (w >> s);
        held_ = static_cast<uint8_t>(w << (8 - s));
        o = from_big_endian(o);
        std::memcpy(words + n, &o, 8);
      }
      put_bytes(words, n);
    }
    for (; i < whole; ++i) {
      uint8_t b = static_cast<uint8_t>(held_ | (p[i] >> s));
      held_ = static_cast<uint8_t>(p[i] << (8 - s));
      put_bytes(&b, 1);
    }
  }
  if (rest) {
    // Top `rest` bits of the last byte.
    uint8_t last = static_cast<uint8_t>(p[whole] & (0xFF00 >> rest));
    int total = held_bits_ + rest;
    if (total >= 8) {
      uint8_t b = static_cast<uint8_t>(held_ | (last >> held_bits_));
      put_bytes(&b, 1);
      held_ = static_cast<uint8_t>(last << (8 - held_bits_));
      held_bits_ = total - 8;
    } else {
      held_ = static_cast<uint8_t>(held_ | (last >> held_bits_));
      held_bits_ = total;
    }
  }
}

bool BitJoiner::finish() {
  if (held_bits_) {
    put_bytes(&held_, 1);
    held_bits_ = 0;
    held_ = 0;
  }
  flush();
  return ok_;
}

void BitJoiner::put_bytes(const uint8_t* p, size_t n) {
  if (buf_.empty() && n >= kJoinBuffer) {
    // Large and on a byte boundary: handed over as it is, not copied first.
    if (ok_) {
      ok_ = sink_.put(p, n);
      if (ok_) out_ += n;
    }
    return;
  }
  while (n) {
    size_t k = std::min(n, kJoinBuffer - buf_.size());
    buf_.insert(buf_.end(), p, p + k);
    p += k;
    n -= k;
    if (buf_.size() >= kJoinBuffer) flush();
  }
}

void BitJoiner::flush() {
  if (!buf_.empty() && ok_) {
    ok_ = sink_.put(buf_.data(), buf_.size());
    if (ok_) out_ += buf_.size();
  }
  buf_.clear();
}
