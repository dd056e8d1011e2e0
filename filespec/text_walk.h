// Walking DOS texts by characters: a Shift-JIS lead byte and the byte after
// it are one character, so its second byte never matches '\', '/', ':', '.',
// '*', '[' or ']'.
#pragma once

#include <cstddef>

#include "common/dos_path.h"

constexpr size_t kNotFound = static_cast<size_t>(-1);

// Bytes taken by the character at text[i]: 2 for a lead byte followed by a
// byte, else 1. text[i] must not be the NUL.
size_t char_size_at(const char* text, size_t i);

// First index >= from where the ASCII `needle` begins on a character boundary;
// kNotFound when there is none.
size_t find_chars(const char* text, const char* needle, size_t from = 0);

// True when the last character of text is a single-byte one found in `set`.
bool ends_with_single_of(const char* text, const char* set);

// Last index whose byte is a single-byte character found in `set`; kNotFound
// when there is none.
size_t find_last_single_of(const char* text, const char* set);
