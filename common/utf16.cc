/*
 * Converts UTF-8 text to UTF-16LE bytes and reads single code points back out of such bytes, with
 * surrogate pairs for those above U+FFFF.
 */
#include "common/utf16.h"

#include "common/utf8.h"

namespace {

constexpr uint32_t kHighFirst = 0xD800, kHighLast = 0xDBFF, kLowFirst = 0xDC00, kLowLast = 0xDFFF;
constexpr uint32_t kFirstSupplementary = 0x10000;

void put_unit(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}

}  // namespace

bool utf8_to_utf16le(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size();) {
    uint32_t cp;
    const size_t len = decode_utf8(s, i, &cp);
    // `out` keeps the units written before the bad sequence.
    if (len == 0) return false;
    if (cp >= kFirstSupplementary) {
      // U+1F389 leaves 0xF389: the high unit is 0xD800 + 0x3C, the low one 0xDC00 + 0x389.
      cp -= kFirstSupplementary;
      put_unit(out, kHighFirst + (cp >> 10));
      put_unit(out, kLowFirst + (cp & 0x3FF));
    } else {
      put_unit(out, cp);
    }
    i += len;
  }
  return true;
}

size_t decode_utf16le(std::string_view w, size_t unit, uint32_t* cp) {
  // An odd last byte does not count as a unit; `unit` must be below n.
  size_t n = w.size() / 2;
  uint32_t c = utf16le_unit(w, unit);
  if (c >= kLowFirst && c <= kLowLast) return 0;
  if (c >= kHighFirst && c <= kHighLast) {
    if (unit + 1 >= n) return 0;
    uint32_t lo = utf16le_unit(w, unit + 1);
    if (lo < kLowFirst || lo > kLowLast) return 0;
    *cp = kFirstSupplementary + ((c - kHighFirst) << 10) + (lo - kLowFirst);
    return 2;
  }
  *cp = c;
  return 1;
}
