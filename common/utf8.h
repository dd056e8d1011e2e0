// UTF-8 by code points: strict decoding and encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Decodes one UTF-8 character at s[i]; rejects overlong forms, surrogates
// and values above U+10FFFF. Returns its length, 0 when invalid.
size_t decode_utf8(std::string_view s, size_t i, uint32_t* cp);
// Appends the UTF-8 form of code point cp (at most U+10FFFF).
void append_utf8(uint32_t cp, std::string* out);

// True when the bytes are valid UTF-8 holding at least one multi-byte character.
bool is_utf8_multibyte(std::string_view s);
