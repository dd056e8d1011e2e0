// Test helpers: memory sources and sinks, a minimal LZH member reader and a
// one-member level-2 archive writer, for checking codecs against other tools.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/common/codec.h"

namespace codec_test {

using Bytes = std::vector<uint8_t>;

inline Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Serves `data`, at most `step` bytes per read (to exercise short reads).
class MemSource : public ByteSource {
 public:
  explicit MemSource(const Bytes& data, size_t step = SIZE_MAX) : data_(data), step_(step) {}
  long read(uint8_t* buf, size_t n) override {
    size_t k = std::min({n, step_, data_.size() - pos_});
    if (k) std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }
  size_t pos() const { return pos_; }

 private:
  const Bytes& data_;
  size_t step_;
  size_t pos_ = 0;
};

class MemSink : public ByteSink {
 public:
  bool put(const uint8_t* data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }
  Bytes bytes;
};

// Serves the first `good` bytes of data, then fails.
class FailingSource : public ByteSource {
 public:
  FailingSource(const Bytes& data, size_t good) : data_(data), good_(good) {}
  long read(uint8_t* buf, size_t n) override {
    if (pos_ >= good_) return -1;
    size_t k = std::min(n, good_ - pos_);
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }

 private:
  const Bytes& data_;
  size_t good_;
  size_t pos_ = 0;
};

// Takes the first `good` bytes, then fails.
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(size_t good = 0) : good_(good) {}
  bool put(const uint8_t*, size_t n) override {
    if (n > good_) return false;
    good_ -= n;
    return true;
  }

 private:
  size_t good_;
};

inline Bytes encode_with(const Method& m, const Bytes& in, CodecResult* res = nullptr) {
  MemSource src(in, 40000);
  MemSink sink;
  CodecResult r = m.encode(m, src, sink);
  if (res) *res = r;
  return sink.bytes;
}

inline CodecResult decode_with(const Method& m, const Bytes& packed, uint64_t original_size,
                               Bytes* out) {
  MemSource src(packed, 777);
  MemSink sink;
  CodecResult r = m.decode(m, src, packed.size(), original_size, sink);
  if (out) *out = sink.bytes;
  return r;
}

inline uint16_t crc_of(const Bytes& b) { return crc16_update(0, b.data(), b.size()); }

inline Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// `total` bytes of one random unit of `unit_len` bytes repeated.
inline Bytes period(size_t unit_len, size_t total, uint32_t seed) {
  Bytes unit = random_bytes(unit_len, seed);
  Bytes b;
  b.reserve(total);
  while (b.size() < total) b.insert(b.end(), unit.begin(), unit.end());
  b.resize(total);
  return b;
}

// n random-looking bytes in which no 3 consecutive bytes occur twice, so
// every token is a literal.
inline Bytes unique_trigrams(size_t n, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  std::vector<bool> seen(1u << 24);
  Bytes b = {0, 0};
  while (b.size() < n) {
    uint32_t pre = (static_cast<uint32_t>(b[b.size() - 2]) << 16) |
                   (static_cast<uint32_t>(b[b.size() - 1]) << 8);
    uint32_t next = rng() & 0xFF;
    int tries = 0;
    while (seen[pre | next] && tries++ < 256) next = (next + 1) & 0xFF;
    seen[pre | next] = true;  // for n far below 2^24 a free one is always found
    b.push_back(static_cast<uint8_t>(next));
  }
  b.resize(n);
  return b;
}

// English-like text with repeats at many distances.
inline Bytes text_bytes(size_t n, uint32_t seed) {
  static const char* words[] = {"the ", "archive ", "of ", "compressed ", "data ", "and ",
                                "a ", "window ", "block ", "Huffman ", "code, ", "length ",
                                "\n", "distance ", "matches ", "literal ", "table. ", "LZH "};
  std::mt19937 rng(seed);
  Bytes b;
  b.reserve(n + 16);
  while (b.size() < n) {
    const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
    b.insert(b.end(), w, w + std::strlen(w));
    if (rng() % 50 == 0) b.push_back(static_cast<uint8_t>('0' + rng() % 10));
  }
  b.resize(n);
  return b;
}

// --- archives -------------------------------------------------------------

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A level-2 archive with one member holding `packed`, then the 0x00 end byte.
inline Bytes level2_archive(const std::string& method, const std::string& name,
                            const Bytes& packed, const Bytes& original) {
  for (int extra = 0;; ++extra) {
    Bytes h;
    put16(h, 0);  // T, set below
    h.insert(h.end(), method.begin(), method.end());
    put32(h, static_cast<uint32_t>(packed.size()));
    put32(h, static_cast<uint32_t>(original.size()));
    put32(h, 1700000000);
    h.push_back(0x20);
    h.push_back(2);
    put16(h, crc_of(original));
    h.push_back('U');
    put16(h, static_cast<uint32_t>(3 + 2 + extra));  // header CRC ext follows
    h.push_back(0x00);
    size_t crc_at = h.size();
    put16(h, 0);
    for (int i = 0; i < extra; ++i) h.push_back(0);
    put16(h, static_cast<uint32_t>(3 + name.size()));
    h.push_back(0x01);
    h.insert(h.end(), name.begin(), name.end());
    put16(h, 0);
    if (h.size() % 256 == 0) continue;  // the low byte would read as the end mark
    h[0] = static_cast<uint8_t>(h.size());
    h[1] = static_cast<uint8_t>(h.size() >> 8);
    uint16_t c = crc16_update(0, h.data(), h.size());
    h[crc_at] = static_cast<uint8_t>(c);
    h[crc_at + 1] = static_cast<uint8_t>(c >> 8);
    h.insert(h.end(), packed.begin(), packed.end());
    h.push_back(0);
    return h;
  }
}

struct Member {
  std::string method;
  std::string name;
  uint16_t crc = 0;
  uint64_t original_size = 0;
  Bytes packed;
  bool truncated = false;  // the archive ends inside the data
};

inline uint32_t get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline uint32_t get32(const Bytes& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

// Members of header levels 0-3 (only what these tests need; no validation
// beyond staying inside the buffer; a member cut short by the end of the
// archive is kept, marked truncated). Returns false on anything odd.
inline bool read_members(const Bytes& a, std::vector<Member>* out) {
  size_t at = 0;
  while (at < a.size() && a[at] != 0) {
    if (at + 24 > a.size()) return false;
    Member m;
    m.method.assign(a.begin() + at + 2, a.begin() + at + 7);
    uint64_t packed = get32(a, at + 7);
    m.original_size = get32(a, at + 11);
    int level = a[at + 20];
    size_t data_at = 0;
    std::string dir;
    auto read_ext = [&](size_t p, size_t size_width, uint64_t* ext_total) -> bool {
      // p: offset of the first next-size field.
      uint64_t next = size_width == 2 ? get16(a, p) : get32(a, p);
      p += size_width;
      while (next) {
        if (next < size_width + 1 || p + next > a.size()) return false;
        uint8_t type = a[p];
        size_t body = next - 1 - size_width;
        if (type == 0x01) m.name.assign(a.begin() + p + 1, a.begin() + p + 1 + body);
        if (type == 0x02) dir.assign(a.begin() + p + 1, a.begin() + p + 1 + body);
        if (ext_total) *ext_total += next;
        size_t np = p + next - size_width;
        next = size_width == 2 ? get16(a, np) : get32(a, np);
        p = np + size_width;
      }
      return true;
    };
    if (level == 0 || level == 1) {
      size_t hsize = a[at] + 2;
      size_t n = a[at + 21];
      if (at + 22 + n + 2 > a.size()) return false;
      m.name.assign(a.begin() + at + 22, a.begin() + at + 22 + n);
      m.crc = static_cast<uint16_t>(get16(a, at + 22 + n));
      data_at = at + hsize;
      if (level == 1) {
        uint64_t ext_total = 0;
        std::string base = m.name;
        if (!read_ext(at + hsize - 2, 2, &ext_total)) return false;
        if (m.name.empty() || m.name == base) m.name = base;
        if (ext_total > packed) return false;
        packed -= ext_total;
        data_at = at + hsize + ext_total;
      }
    } else if (level == 2) {
      size_t total = get16(a, at);
      m.crc = static_cast<uint16_t>(get16(a, at + 21));
      if (!read_ext(at + 24, 2, nullptr)) return false;
      data_at = at + total;
    } else if (level == 3) {
      size_t total = get32(a, at + 24);
      m.crc = static_cast<uint16_t>(get16(a, at + 21));
      if (!read_ext(at + 28, 4, nullptr)) return false;
      data_at = at + total;
    } else {
      return false;
    }
    if (!dir.empty()) m.name = dir + m.name;
    if (data_at > a.size()) return false;
    if (data_at + packed > a.size()) {
      m.truncated = true;
      packed = a.size() - data_at;
    }
    m.packed.assign(a.begin() + data_at, a.begin() + data_at + packed);
    at = data_at + packed;
    out->push_back(std::move(m));
  }
  return true;
}

}  // namespace codec_test
