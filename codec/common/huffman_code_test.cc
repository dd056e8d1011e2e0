/*
 * Runs Huffman codes from end to end: frequencies become limited lengths, lengths become canonical
 * codes, a BitWriter packs the codes into memory, and a HuffmanDecoder built from the lengths
 * alone must return the same symbols. The decoder tests pick code shapes that reach the first
 * table, the second tables and the single-symbol form. The last tests check the bit writer and
 * reader by themselves, mainly at the end of the input.
 */
#include "codec/common/huffman_code.h"

#include <gtest/gtest.h>

#include <random>

#include "codec/common/bit_writer.h"
#include "codec/common/codec_test_support.h"

namespace {

// Kraft's sum in units of 2^-16, so a complete code gives exactly 65536: lengths 1, 2, 3, 3 add
// 32768 + 16384 + 8192 + 8192.
uint64_t kraft(const uint8_t* lens, int n) {
  uint64_t k = 0;
  for (int i = 0; i < n; ++i)
    if (lens[i]) k += uint64_t{1} << (lzh::kMaxCodeLen - lens[i]);
  return k;
}

TEST(HuffmanCode, CanonicalCodesFollowTheDeflateRule) {
  // The example from RFC 1951, 3.2.2.
  const uint8_t lens[8] = {3, 3, 3, 3, 3, 2, 4, 4};
  uint16_t codes[8];
  lzh::assign_codes(lens, 8, codes);
  // One code of 2 bits, five of 3 and two of 4: the first codes are 0, then (0 + 1) << 1 = 2, then
  // (2 + 5) << 1 = 14.
  const uint16_t want[8] = {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(codes[i], want[i]) << i;
}

TEST(HuffmanCode, LengthsAreCompleteAndLimited) {
  struct Case {
    const char* name;
    std::vector<uint32_t> freq;
  };
  std::vector<Case> cases;
  // Fibonacci weights make the tree a chain, far deeper than the limit, so the clamping and the
  // repair of Kraft's sum both have to run.
  std::vector<uint32_t> fib(40);
  fib[0] = fib[1] = 1;
  for (size_t i = 2; i < fib.size(); ++i) fib[i] = fib[i - 1] + fib[i - 2];
  cases.push_back({"fibonacci (depth 39 unlimited)", fib});
  cases.push_back({"two", {5, 0, 0, 9}});
  cases.push_back({"uniform 510", std::vector<uint32_t>(510, 3)});
  std::vector<uint32_t> skew(510);
  for (size_t i = 0; i < skew.size(); ++i) skew[i] = i % 7 ? 1 : 1u << (i % 24);
  cases.push_back({"skewed 510", skew});
  std::mt19937 rng(5);
  std::vector<uint32_t> rnd(19);
  for (auto& f : rnd) f = rng() % 1000;
  cases.push_back({"random 19", rnd});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int n = static_cast<int>(c.freq.size());
    uint8_t lens[lzh::kMaxSymbols];
    int used = lzh::build_code_lengths(c.freq.data(), n, lzh::kMaxCodeLen, lens);
    int nonzero = 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_LE(lens[i], lzh::kMaxCodeLen);
      EXPECT_EQ(lens[i] != 0, c.freq[i] != 0) << i;
      nonzero += c.freq[i] != 0;
    }
    EXPECT_EQ(used, nonzero);
    EXPECT_EQ(kraft(lens, n), uint64_t{1} << lzh::kMaxCodeLen);
    // More frequent symbols never get longer codes.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (c.freq[i] && c.freq[j] && c.freq[i] > c.freq[j]) {
          EXPECT_LE(lens[i], lens[j]);
        }
  }
}

// With fewer than two used symbols the lengths are zeroed and the count alone tells the caller
// which case it has. The array starts uninitialized, so the zero must come from the call.
TEST(HuffmanCode, OneOrNoSymbolsGiveNoLengths) {
  uint32_t one[4] = {0, 7, 0, 0};
  uint32_t none[4] = {};
  uint8_t lens[4];
  EXPECT_EQ(lzh::build_code_lengths(one, 4, 16, lens), 1);
  EXPECT_EQ(lens[1], 0);
  EXPECT_EQ(lzh::build_code_lengths(none, 4, 16, lens), 0);
}

TEST(HuffmanDecoder, DecodesWhatTheCodesEncode) {
  std::vector<uint32_t> freq(510);
  std::mt19937 rng(9);
  for (auto& f : freq) f = (rng() % 3) ? rng() % 5000 : 0;
  freq[3] = 1;  // rare symbols give codes longer than the lookup table
  freq[4] = 1;
  freq[5] = 2;
  // One very heavy symbol takes a short code and pushes the rest deeper.
  freq[7] = 1u << 30;
  uint8_t lens[510];
  uint16_t codes[510];
  lzh::build_code_lengths(freq.data(), 510, 16, lens);
  lzh::assign_codes(lens, 510, codes);
  // Guards the test itself: without a code longer than the first table's index, the second tables
  // would go unused here.
  EXPECT_GT(*std::max_element(lens, lens + 510), lzh::HuffmanDecoder::kLookupBits);

  std::vector<int> syms;
  for (int i = 0; i < 510; ++i)
    if (lens[i]) syms.push_back(i);
  // Each used symbol has been queued once already, so none depends on the random draw.
  for (int k = 0; k < 2000; ++k) syms.push_back(syms[rng() % syms.size()]);
  codec_test::MemSink sink;
  {
    lzh::BitWriter w(sink);
    for (int s : syms) w.put(codes[s], lens[s]);
    ASSERT_TRUE(w.finish());
  }
  lzh::HuffmanDecoder d;
  ASSERT_TRUE(d.init(lens, 510));
  // Three bytes per read make the reader refill in the middle of codes.
  codec_test::MemSource src(sink.bytes, 3);
  lzh::BitReader br(src, sink.bytes.size());
  for (int s : syms) ASSERT_EQ(d.decode(br), s);
  EXPECT_FALSE(br.overrun());
}

// Codes of every length the first table and the second tables handle: all
// short, longer than the first table, the longest (16 bits), one used
// symbol, each sent in both the checked and the in-hand reads.
TEST(HuffmanDecoder, EveryTablePathDecodes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> lens;
  };
  std::vector<uint8_t> deepest(510, 0);
  // 1, 2, ..., 15, 16, 16: a complete code reaching the longest length.
  for (int i = 0; i < 16; ++i) deepest[i * 30] = static_cast<uint8_t>(i + 1);
  deepest[509] = 16;
  // Complete, as 508 * 128 + 2 * 256 = 65536. With 9 bits the longest, the first table shrinks to
  // 512 entries.
  std::vector<uint8_t> flat(510, 9);  // the whole alphabet: 508 of 9 bits, 2 of 8
  flat[0] = flat[1] = 8;
  // 13, 14 and 16 bits below a short head: second tables of several shapes.
  std::vector<uint8_t> long_tail = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16, 0};
  // In the long tail, the codes past 12 bits all begin with twelve ones and share one second table
  // of 16 entries: 8 for the 13-bit code, 4 for the 14-bit one and 1 for each of the four 16-bit
  // ones.
  const Case cases[] = {
      {"deepest", deepest},
      {"whole alphabet", flat},
      {"long tail", long_tail},
      {"one symbol of 1 bit", {0, 0, 1}},
      {"one symbol of 16 bits", {0, 16, 0, 0}},
      {"two symbols", {1, 1}},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.lens.size());
    uint64_t kraft = 0;
    int used = 0;
    for (uint8_t l : c.lens)
      if (l) kraft += uint64_t{1} << (16 - l), ++used;
    // A lone symbol is exempt because its code cannot be complete: one of 1 bit sums to 32768.
    ASSERT_TRUE(used == 1 || kraft == (uint64_t{1} << 16)) << "the case is not a complete code";
    std::vector<uint16_t> codes(n);
    lzh::assign_codes(c.lens.data(), n, codes.data());
    std::vector<int> syms;
    for (int i = 0; i < n; ++i)
      if (c.lens[i]) syms.push_back(i);
    for (int k = 0; k < 3000; ++k) syms.push_back(syms[rng() % syms.size()]);
    codec_test::MemSink sink;
    {
      lzh::BitWriter w(sink);
      for (int s : syms) w.put(codes[s], c.lens[s]);
      // A marker after the last code: it reads back intact only if the decoder took exactly each
      // code's length.
      w.put(0x5A, 8);
      ASSERT_TRUE(w.finish());
    }
    lzh::HuffmanDecoder d;
    ASSERT_TRUE(d.init(c.lens.data(), n));
    for (bool in_hand : {false, true}) {
      codec_test::MemSource src(sink.bytes, 7);
      lzh::BitReader br(src, sink.bytes.size());
      for (int s : syms) {
        int got;
        if (in_hand) {
          // decode_in_hand peeks without refilling, so the bits must be ensured before every
          // symbol.
          br.ensure(lzh::kMaxCodeLen);
          got = d.decode_in_hand(br);
        } else {
          got = d.decode(br);
        }
        ASSERT_EQ(got, s);
      }
      EXPECT_EQ(br.get(8), 0x5Au);
      // Peeking past the end must not count as an overrun. The two-symbol case writes 3002 + 8
      // bits, padded to 3016, so its last decode peeks 16 bits with 15 left.
      EXPECT_FALSE(br.overrun());
    }
  }
}

// One decoder, as a member's blocks use it: each code of another shape than
// the one before, short and long ones in turn, decodes as if it were new.
TEST(HuffmanDecoder, ReusedForCodesOfOtherShapes) {
  std::mt19937 rng(21);
  // Kept outside the loop so that each init meets the table entries of the code before. init
  // clears the first table only when the new code would not overwrite every entry it uses.
  lzh::HuffmanDecoder d;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const int n = round % 3 == 0 ? 510 : round % 3 == 1 ? 19 : 17;
    std::vector<uint32_t> freq(n);
    for (auto& f : freq) f = (rng() % 4) ? 0 : 1 + rng() % 1000;
    // Sizes repeat every three rounds and this every two, so each size comes both with and without
    // the heavy symbol.
    if (round % 2) freq[rng() % n] = 1u << 28;  // long codes below a heavy symbol
    freq[0] = freq[0] ? freq[0] : 1;
    // The first and last symbols are forced into use: with fewer than two used symbols all lengths
    // would be 0 and there would be nothing to draw from.
    freq[n - 1] = freq[n - 1] ? freq[n - 1] : 1;
    std::vector<uint8_t> lens(n);
    std::vector<uint16_t> codes(n);
    lzh::build_code_lengths(freq.data(), n, 16, lens.data());
    lzh::assign_codes(lens.data(), n, codes.data());
    std::vector<int> syms;
    for (int i = 0; i < n; ++i)
      if (lens[i]) syms.push_back(i);
    for (int k = 0; k < 500; ++k) syms.push_back(syms[rng() % syms.size()]);
    codec_test::MemSink sink;
    {
      lzh::BitWriter w(sink);
      for (int s : syms) w.put(codes[s], lens[s]);
      ASSERT_TRUE(w.finish());
    }
    ASSERT_TRUE(d.init(lens.data(), n));
    codec_test::MemSource src(sink.bytes);
    lzh::BitReader br(src, sink.bytes.size());
    for (int s : syms) ASSERT_EQ(d.decode(br), s);
  }
}

// With one used symbol only its all-zero code is valid; any other pattern
// of that length or shorter is no code at all.
TEST(HuffmanDecoder, OneSymbolRejectsOtherPatterns) {
  // 12 is the longest length the first table holds whole, 13 the shortest that needs a second
  // table.
  for (uint8_t len : {1, 12, 13, 16}) {
    SCOPED_TRACE(static_cast<int>(len));
    std::vector<uint8_t> lens = {0, 0, 0, len};
    lzh::HuffmanDecoder d;
    ASSERT_TRUE(d.init(lens.data(), 4));
    codec_test::Bytes zeros(4, 0x00), ones(4, 0xFF);
    codec_test::MemSource zsrc(zeros);
    lzh::BitReader zbr(zsrc, zeros.size());
    EXPECT_EQ(d.decode(zbr), 3);
    codec_test::MemSource osrc(ones);
    lzh::BitReader obr(osrc, ones.size());
    EXPECT_EQ(d.decode(obr), -1);
  }
}

// The single-symbol form costs no bits.
TEST(HuffmanDecoder, SingleFormTakesNoBits) {
  lzh::HuffmanDecoder d;
  d.init_single(200);
  codec_test::Bytes b = {0xC3};
  codec_test::MemSource src(b);
  lzh::BitReader br(src, b.size());
  EXPECT_EQ(d.decode(br), 200);
  br.ensure(lzh::kMaxCodeLen);
  EXPECT_EQ(d.decode_in_hand(br), 200);
  // Both decodes left the byte untouched, though ensure() asked for more bits than the input has.
  EXPECT_EQ(br.get(8), 0xC3u);
}

TEST(HuffmanDecoder, RejectsCodesNoWriterMakes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> lens;
    bool ok;
  };
  // Two or more symbols must sum to exactly 65536: the incomplete case gives 57344, the
  // oversubscribed one 81920. A length of 17 has to be refused before it is used as an index into
  // the 17 counters, 0 to 16.
  const Case cases[] = {
      {"complete", {1, 2, 3, 3}, true},
      {"incomplete", {1, 2, 3, 0}, false},
      {"oversubscribed", {1, 1, 2}, false},
      {"one symbol, explicit", {0, 0, 4, 0}, true},
      {"no symbols", {0, 0, 0}, true},
      {"too long", {1, 17}, false},
  };
  for (const Case& c : cases) {
    lzh::HuffmanDecoder d;
    EXPECT_EQ(d.init(c.lens.data(), static_cast<int>(c.lens.size())), c.ok) << c.name;
  }
}

TEST(BitIo, FieldsRoundTripAndPadWithZeros) {
  std::mt19937 rng(11);
  std::vector<std::pair<uint32_t, int>> fields;
  for (int i = 0; i < 5000; ++i) {
    int n = 1 + static_cast<int>(rng() % 32);
    // Width 32 is a case of its own, as shifting a 32-bit value by 32 is undefined.
    uint32_t v = static_cast<uint32_t>(rng()) & (n == 32 ? ~0u : (1u << n) - 1);
    fields.push_back({v, n});
  }
  fields.push_back({1, 1});  // leaves 7 padding bits, probably
  codec_test::MemSink sink;
  lzh::BitWriter w(sink);
  uint64_t total = 0;
  for (auto [v, n] : fields) {
    w.put(v, n);
    total += static_cast<uint64_t>(n);
  }
  ASSERT_TRUE(w.finish());
  ASSERT_EQ(sink.bytes.size(), (total + 7) / 8);
  // Between 0 and 7; for 0 the mask below is empty and the check passes trivially.
  int pad = static_cast<int>(sink.bytes.size() * 8 - total);
  EXPECT_EQ(sink.bytes.back() & ((1 << pad) - 1), 0);

  codec_test::MemSource src(sink.bytes, 1000);
  lzh::BitReader br(src, sink.bytes.size());
  for (auto [v, n] : fields) ASSERT_EQ(br.get(n), v);
  EXPECT_FALSE(br.overrun());
  // The padding still belongs to the last byte, so taking it is no overrun; the very next bit is
  // the first one past the input.
  br.get(pad);
  EXPECT_FALSE(br.overrun());
  EXPECT_EQ(br.get(1), 0u);
  EXPECT_TRUE(br.overrun());
}

TEST(BitIo, ReaderTakesNoMoreThanItsLimit) {
  codec_test::Bytes b = {0xA5, 0xFF, 0xFF, 0xFF};
  codec_test::MemSource src(b);
  // The limit is 1 byte although the source holds 4. The 0xFF bytes behind it would show up in the
  // second get if the reader went on, and pos() shows that they were not even fetched.
  lzh::BitReader br(src, 1);
  EXPECT_EQ(br.get(8), 0xA5u);
  EXPECT_EQ(br.get(8), 0u);  // zeros past the limit
  EXPECT_TRUE(br.overrun());
  EXPECT_EQ(src.pos(), 1u);
}

}  // namespace
