// Joins bit strings that need not end on a byte into one MSB-first stream,
// handing it to a sink in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/common/codec.h"

class BitJoiner {
 public:
  explicit BitJoiner(ByteSink& sink);

  // The first nbits bits of p (MSB first), after those appended before.
  void append(const uint8_t* p, uint64_t nbits);
  // Pads with zeros and hands everything over; false when the sink failed.
  bool finish();
  uint64_t bytes_out() const { return out_; }
  bool ok() const { return ok_; }

 private:
  void put_bytes(const uint8_t* p, size_t n);
  void flush();

  ByteSink& sink_;
  std::vector<uint8_t> buf_;
  uint8_t held_ = 0;  // the top held_bits_ bits are pending
  int held_bits_ = 0;
  uint64_t out_ = 0;
  bool ok_ = true;
};
