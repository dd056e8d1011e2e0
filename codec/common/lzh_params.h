// Fixed sizes of the -lh5-/-lh6-/-lh7- stream and the per-method parameters.
#pragma once

#include <cstdint>

namespace lzh {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // literal/length alphabet: 510
constexpr int kCBits = 9;
constexpr int kNT = 19;                               // code-length alphabet
constexpr int kTBits = 5;
constexpr int kMaxNP = 17;
constexpr int kMaxCodeLen = 16;
constexpr int kMaxBlockTokens = 65535;  // the 16-bit count; 0 is not allowed
// libarchive refills 64 bits at a block start, so the last block must begin at
// least this many bits before the end of the stream.
constexpr int kMinLastBlockBits = 64;

struct Params {
  int dict_bits;
  int np;           // position alphabet size
  int pbit;         // width of the position table's count field
  uint32_t window;  // largest match distance
};

inline Params params_for(int dict_bits) {
  return Params{dict_bits, dict_bits + 1, dict_bits <= 13 ? 4 : 5, uint32_t{1} << dict_bits};
}

}  // namespace lzh
