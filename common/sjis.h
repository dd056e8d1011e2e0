// Shift-JIS (code page 932) byte tests and upper-casing, shared by every
// module that walks DOS texts by characters.
#pragma once

#include <cstddef>
#include <string_view>

// Blank, tab, LF, VT, FF, CR (0x20, 0x09..0x0D). No byte >= 0x80 is white.
inline bool is_white(unsigned char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }
inline bool is_white(char c) { return is_white(static_cast<unsigned char>(c)); }

// 0x81..0x9F or 0xE0..0xFC.
inline bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool is_lead_byte(char c) { return is_lead_byte(static_cast<unsigned char>(c)); }

// 0x40..0x7E or 0x80..0xFC.
inline bool is_trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
inline bool is_trail_byte(char c) { return is_trail_byte(static_cast<unsigned char>(c)); }

// Bytes of the character at s[i]: 2 for a lead byte with any byte after it,
// else 1 (a lead byte that ends the text stands alone). The one way every
// module steps over a double-byte character.
inline size_t sjis_char_len(std::string_view s, size_t i) { return is_lead_byte(s[i]) && i + 1 < s.size() ? 2 : 1; }
// The same in a NUL-ended text: a lead byte before the NUL stands alone.
inline size_t sjis_char_len(const char* s, size_t i) { return is_lead_byte(s[i]) && s[i + 1] != '\0' ? 2 : 1; }
inline size_t sjis_char_len(char* s, size_t i) { return sjis_char_len(static_cast<const char*>(s), i); }

enum SjisClass { SJIS_SINGLE, SJIS_LEAD, SJIS_TRAIL, SJIS_INVALID };

// Class of text[index], found by walking from the start: single, lead, trail
// (a valid trail byte right after a lead byte) or invalid (a bad trail byte,
// or a NUL at or before `index`).
SjisClass sjis_class_at(const char* text, size_t index);

// Writes the upper-cased copy of `src` into `dst` (which may be `src`): a lead
// byte is copied with the byte after it unchanged; a..z become A..Z; a lead
// byte that ends the text is copied alone. `dst` must hold strlen(src) + 1.
void to_upper_sjis(const char* src, char* dst);
