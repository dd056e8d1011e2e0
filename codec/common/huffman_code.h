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

// Table-driven decoder for one code: the first kLookupBits bits index a
// table that gives most symbols whole; a longer code's entry names a second
// table indexed by the remaining kSubBits bits.
class HuffmanDecoder {
 public:
  static constexpr int kLookupBits = 12;
  static constexpr int kSubBits = kMaxCodeLen - kLookupBits;

  // From lengths (each <= 16). Two or more used symbols must form a complete
  // code; one used symbol decodes from its all-zero code; with none every
  // decode fails. Returns false for a code no writer could have produced.
  bool init(const uint8_t* lens, int n);
  // Single-symbol form: the symbol costs no bits.
  void init_single(int symbol);

  // The next symbol, or -1 for a bit pattern outside the code.
  int decode(BitReader& br) const {
    if (single_ >= 0) return single_;
    return take(br, br.peek(kMaxCodeLen));
  }
  // The same with kMaxCodeLen bits already in hand (ensure()), from a
  // BitReader or its Local.
  template <class Reader>
  int decode_in_hand(Reader& br) const {
    if (single_ >= 0) return single_;
    return take(br, br.peek_in_hand(kMaxCodeLen));
  }

 private:
  // Entries: symbol << 5 | length; length 0: no code starts so; kSubEntry:
  // the index of a second table in place of the symbol.
  static constexpr uint16_t kSubEntry = 31;
  static constexpr int kSubSize = 1 << kSubBits;

  template <class Reader>
  int take(Reader& br, uint32_t bits) const {
    uint32_t e = table_[bits >> shift_];
    if ((e & 31) == kSubEntry) e = sub_[(e >> 5) * kSubSize + (bits & (kSubSize - 1))];
    int len = static_cast<int>(e & 31);
    if (len == 0) return -1;
    br.skip(len);
    return static_cast<int>(e >> 5);
  }

  int single_ = -1;
  // The first table is indexed by the top min(kLookupBits, longest code)
  // bits: a short code (the position and temp tables) fills a small one.
  int shift_ = kMaxCodeLen - kLookupBits;
  // Filled by init; left uninitialized until then, as a decoder is made for
  // every member.
  std::array<uint16_t, 1 << kLookupBits> table_;
  // Second tables, one per first-table entry that begins longer codes: at
  // most one per such code.
  std::array<uint16_t, kMaxSymbols * kSubSize> sub_;
};

}  // namespace lzh
