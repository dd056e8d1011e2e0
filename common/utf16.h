// UTF-16LE, as LZH headers carry names: code points to and from UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Strict UTF-8 (utf8.h) to UTF-16LE bytes. False when `s` is not UTF-8.
bool utf8_to_utf16le(std::string_view s, std::string* out);

// The 16-bit unit at `unit` of UTF-16LE bytes.
inline uint32_t utf16le_unit(std::string_view w, size_t unit) {
  return static_cast<uint8_t>(w[2 * unit]) | (static_cast<uint32_t>(static_cast<uint8_t>(w[2 * unit + 1])) << 8);
}

// The code point starting at `unit` of UTF-16LE bytes (w.size() / 2 units):
// the units it takes (1, or 2 for a surrogate pair), or 0 for a lone
// surrogate.
size_t decode_utf16le(std::string_view w, size_t unit, uint32_t* cp);
