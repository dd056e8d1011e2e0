// Hand-built LZH pieces for tests: level-2 headers holding exactly the
// extensions a test names, so that readers can be fed what no writer of
// ours produces (any length, foreign extensions, broken names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/common/codec.h"

namespace lzh_test {

inline std::string ext(uint8_t type, const std::string& data) { return std::string(1, static_cast<char>(type)) + data; }

inline std::string utf16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

inline std::string u16le(uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

inline const std::string& cp932_page() {
  static const std::string p("\xA4\x03\0\0", 4);
  return p;
}

inline uint16_t crc_of(const std::string& data) {
  return crc16_update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

struct Level2 {
  std::vector<std::string> exts;  // type byte and data each, after the header CRC
  const char* method = "-lh0-";
  std::string data;               // stored as it is (-lh0-) or already packed
  uint64_t original = UINT64_MAX; // UINT64_MAX: the data's size
  uint32_t mtime = 1600000000;
  size_t total = 0;               // lengthen the header to this many bytes
};

// The header and its data.
inline std::string level2(const Level2& m) {
  std::vector<std::string> exts = m.exts;
  exts.insert(exts.begin(), std::string(3, '\0'));
  size_t size = 26;
  for (const std::string& e : exts) size += e.size() + 2;
  if (m.total) {
    exts.push_back("\x3F" + std::string(m.total - size - 3, 'c'));
    size = m.total;
  }
  const uint64_t original = m.original == UINT64_MAX ? m.data.size() : m.original;
  std::string b;
  b += u16le(static_cast<uint32_t>(size));
  b += m.method;
  b += u16le(m.data.size() & 0xFFFF) + u16le(static_cast<uint32_t>(m.data.size() >> 16));
  b += u16le(original & 0xFFFF) + u16le(static_cast<uint32_t>(original >> 16));
  b += u16le(m.mtime & 0xFFFF) + u16le(m.mtime >> 16);
  b += '\x20';
  b += '\x02';
  b += u16le(m.method == std::string("-lh0-") ? crc_of(m.data) : 0);
  b += 'W';
  b += u16le(0);
  for (size_t i = 0; i < exts.size(); ++i) {
    const size_t at = b.size() - 2;
    const std::string len = u16le(static_cast<uint32_t>(exts[i].size() + 2));
    b[at] = len[0];
    b[at + 1] = len[1];
    b += exts[i] + u16le(0);
  }
  const uint16_t crc = crc_of(b);
  b[27] = static_cast<char>(crc & 0xFF);
  b[28] = static_cast<char>(crc >> 8);
  return b + m.data;
}

// A level-0 -lh0- member with the name field as given (NUL bytes and
// all); with `unix_mode`, a Unix area ('U', time, the mode, uid and gid)
// after the CRC, as Unix writers put it there.
inline std::string level0(const std::string& name, const std::string& data, int unix_mode = -1) {
  std::string h = "-lh0-";
  h += u16le(static_cast<uint32_t>(data.size())) + u16le(0);
  h += u16le(static_cast<uint32_t>(data.size())) + u16le(0);
  h += u16le(0) + u16le((45u << 9) | (1u << 5) | 1u);
  h += '\x20';
  h += '\0';
  h += static_cast<char>(name.size());
  h += name;
  h += u16le(crc_of(data));
  if (unix_mode >= 0) {
    h += 'U';
    h += '\0';
    h += std::string(4, '\0');  // time
    h += u16le(static_cast<uint32_t>(unix_mode));
    h += std::string(4, '\0');  // uid, gid
  }
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  return std::string(1, static_cast<char>(h.size())) + static_cast<char>(sum & 0xFF) + h + data;
}

}  // namespace lzh_test
