// Canonical Huffman codes as LZH uses them: lengths up to 16, codes assigned
// by increasing length and then symbol (the deflate rule), sent root-first.
#pragma once

#include <array>
#include <cstdint>

#include "codec/common/bit_reader.h"
#include "codec/common/lzh_params.h"

namespace lzh {

constexpr int kMaxSymbols = kNC;

// Optimal code lengths limited to max_len for the n frequencies (n <= kMaxSymbols).
// Unused symbols get 0. With two or more used symbols the code is complete;
// with fewer every length is 0 and the caller writes the one-symbol form.
// Returns the number of used symbols.
int build_code_lengths(const uint32_t* freq, int n, int max_len, uint8_t* lens);

// Canonical codes for the lengths (which must satisfy Kraft's inequality).
void assign_codes(const uint8_t* lens, int n, uint16_t* codes);

// Table-driven decoder for one code.
class HuffmanDecoder {
 public:
  static constexpr int kLookupBits = 10;

  // From lengths (each <= 16). Two or more used symbols must form a complete
  // code; one used symbol decodes from its all-zero code; with none every
  // decode fails. Returns false for a code no writer could have produced.
  bool init(const uint8_t* lens, int n);
  // Single-symbol form: the symbol costs no bits.
  void init_single(int symbol);

  // The next symbol, or -1 for a bit pattern outside the code.
  int decode(BitReader& br) const {
    if (single_ >= 0) return single_;
    uint32_t bits = br.peek(16);
    uint16_t e = table_[bits >> (16 - kLookupBits)];
    if (e & 31) {
      br.skip(e & 31);
      return e >> 5;
    }
    return decode_long(br, bits);
  }

 private:
  int decode_long(BitReader& br, uint32_t bits) const;

  int single_ = -1;
  std::array<uint16_t, 1 << kLookupBits> table_{};  // symbol << 5 | length; 0 = not here
  std::array<uint16_t, kMaxCodeLen + 1> count_{};
  std::array<uint32_t, kMaxCodeLen + 1> first_{};   // first canonical code of each length
  std::array<uint16_t, kMaxCodeLen + 1> offset_{};  // index in sorted_ of that code
  std::array<uint16_t, kMaxSymbols> sorted_{};      // symbols by (length, symbol)
};

}  // namespace lzh
