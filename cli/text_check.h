// Compile-time checks for the text tables: each of the system's own texts
// must stand beside an English form, so that no text can be added without
// one (the tables static_assert these over every entry).
#pragma once

#include <cstddef>

// Non-null, not empty, and plain ASCII (the values put into it may be any
// text; the English form itself needs no character set).
constexpr bool is_english_text(const char* s) {
  if (s == nullptr || s[0] == '\0') return false;
  for (const char* p = s; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

constexpr size_t text_length(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// An English form of a status text: English, the same ident before the
// first comma (the code a user looks up stays), the same last character.
constexpr bool english_form_fits(const char* native, const char* english) {
  if (native == nullptr || !is_english_text(english)) return false;
  size_t i = 0;
  for (; native[i] != '\0' && native[i] != ','; ++i) {
    if (english[i] != native[i]) return false;
  }
  if (english[i] != native[i]) return false;
  const size_t n = text_length(native), e = text_length(english);
  return n == 0 || native[n - 1] == english[e - 1];
}
