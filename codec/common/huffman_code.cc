#include "codec/common/huffman_code.h"

#include <algorithm>

namespace lzh {

int build_code_lengths(const uint32_t* freq, int n, int max_len, uint8_t* lens) {
  // Leaves sorted by (frequency, symbol); internal nodes are made in
  // non-decreasing weight order, so two queues replace a heap.
  uint64_t key[kMaxSymbols];
  int m = 0;
  for (int i = 0; i < n; ++i) {
    lens[i] = 0;
    if (freq[i]) key[m++] = (uint64_t{freq[i]} << 16) | static_cast<uint64_t>(i);
  }
  if (m < 2) return m;
  std::sort(key, key + m);

  uint64_t weight[2 * kMaxSymbols];
  uint16_t parent[2 * kMaxSymbols];
  for (int i = 0; i < m; ++i) weight[i] = key[i] >> 16;
  int next_leaf = 0, next_node = m, made = m;
  auto take = [&]() {
    if (next_leaf < m && (next_node >= made || weight[next_leaf] <= weight[next_node]))
      return next_leaf++;
    return next_node++;
  };
  while (made < 2 * m - 1) {
    int a = take();
    int b = take();
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<uint16_t>(made);
    ++made;
  }
  // Depths from the root (the last node) down.
  uint8_t depth[2 * kMaxSymbols];
  int count[kMaxCodeLen + 1] = {};
  if (max_len > kMaxCodeLen) max_len = kMaxCodeLen;
  depth[2 * m - 2] = 0;
  for (int i = 2 * m - 3; i >= 0; --i) {
    int d = depth[parent[i]] + 1;
    depth[i] = static_cast<uint8_t>(d > 63 ? 63 : d);
  }
  for (int i = 0; i < m; ++i) ++count[std::min<int>(depth[i], max_len)];
  // Clamping made the code over-full; move leaves down until Kraft's sum is 1.
  uint64_t cum = 0;
  for (int l = 1; l <= max_len; ++l) cum += static_cast<uint64_t>(count[l]) << (max_len - l);
  while (cum > (uint64_t{1} << max_len)) {
    --count[max_len];
    for (int l = max_len - 1; l >= 1; --l) {
      if (count[l]) {
        --count[l];
        count[l + 1] += 2;
        break;
      }
    }
    --cum;
  }
  // Shortest codes to the most frequent symbols (the end of `leaf`).
  int i = m - 1;
  for (int l = 1; l <= max_len; ++l)
    for (int k = 0; k < count[l]; ++k) lens[key[i--] & 0xFFFF] = static_cast<uint8_t>(l);
  return m;
}

void assign_codes(const uint8_t* lens, int n, uint16_t* codes) {
  std::array<int, kMaxCodeLen + 2> count{};
  for (int i = 0; i < n; ++i) ++count[lens[i]];
  std::array<uint32_t, kMaxCodeLen + 2> next{};
  uint32_t code = 0;
  count[0] = 0;
  for (int l = 1; l <= kMaxCodeLen; ++l) {
    code = (code + static_cast<uint32_t>(count[l - 1])) << 1;
    next[l] = code;
  }
  for (int i = 0; i < n; ++i) codes[i] = lens[i] ? static_cast<uint16_t>(next[lens[i]]++) : 0;
}

void HuffmanDecoder::init_single(int symbol) {
  single_ = symbol;
}

bool HuffmanDecoder::init(const uint8_t* lens, int n) {
  single_ = -1;
  std::array<uint16_t, kMaxCodeLen + 1> count{};
  int used = 0;
  for (int i = 0; i < n; ++i) {
    if (lens[i] > kMaxCodeLen) return false;
    if (lens[i]) {
      ++count[lens[i]];
      ++used;
    }
  }
  uint64_t kraft = 0;
  for (int l = 1; l <= kMaxCodeLen; ++l) kraft += uint64_t{count[l]} << (kMaxCodeLen - l);
  if (used >= 2 && kraft != (uint64_t{1} << kMaxCodeLen)) return false;

  // Canonical codes: the next code of each length.
  std::array<uint32_t, kMaxCodeLen + 1> next{};
  uint32_t code = 0;
  for (int l = 1; l <= kMaxCodeLen; ++l) {
    next[l] = code;
    code = (code + count[l]) << 1;
  }
  int longest = kMaxCodeLen;
  while (longest > 1 && count[longest] == 0) --longest;
  const int bits = std::min(kLookupBits, longest);
  shift_ = kMaxCodeLen - bits;
  // A complete code of short codes writes every entry; one used symbol (or
  // none) does not, and second tables are found by their entries.
  if (used < 2 || longest > kLookupBits)
    std::fill(table_.begin(), table_.begin() + (1 << bits), uint16_t{0});
  int subs = 0;
  for (int i = 0; i < n; ++i) {
    const int l = lens[i];
    if (!l) continue;
    const uint32_t c = next[l]++;
    const uint16_t e = static_cast<uint16_t>((i << 5) | l);
    if (l <= bits) {
      uint16_t* t = &table_[c << (bits - l)];
      std::fill(t, t + (1u << (bits - l)), e);
      continue;
    }
    // Only when the longest code is past the first table, which is then
    // kLookupBits wide.
    uint16_t& head = table_[c >> (l - kLookupBits)];
    if ((head & 31) != kSubEntry) {
      head = static_cast<uint16_t>((subs << 5) | kSubEntry);
      std::fill(&sub_[subs * kSubSize], &sub_[(subs + 1) * kSubSize], uint16_t{0});
      ++subs;
    }
    const uint32_t low = c & ((1u << (l - kLookupBits)) - 1);
    uint16_t* t = &sub_[(head >> 5) * kSubSize + (low << (kMaxCodeLen - l))];
    std::fill(t, t + (1u << (kMaxCodeLen - l)), e);
  }
  return true;
}

}  // namespace lzh
