#include "filespec/text_walk.h"

#include <cstring>

#include "common/sjis.h"

size_t char_size_at(const char* text, size_t i) {
  return sjis_char_len(text, i);
}

size_t find_chars(const char* text, const char* needle, size_t from) {
  size_t n = std::strlen(needle);
  size_t len = std::strlen(text);
  // Starts at 0 even when from is larger, because from itself may lie inside a character.
  size_t i = 0;
  while (i < len) {
    // A match starting on a boundary stays on boundaries: the needle is ASCII.
    if (i >= from && len - i >= n && std::memcmp(text + i, needle, n) == 0) return i;
    i += char_size_at(text, i);
  }
  return kNotFound;
}

size_t find_last_single_of(const char* text, const char* set) {
  for (size_t i = std::strlen(text); i-- > 0;) {
    if (std::strchr(set, text[i]) != nullptr && sjis_class_at(text, i) == SJIS_SINGLE) return i;
  }
  return kNotFound;
}

bool ends_with_single_of(const char* text, const char* set) {
  size_t len = std::strlen(text);
  return len > 0 && std::strchr(set, text[len - 1]) != nullptr &&
         sjis_class_at(text, len - 1) == SJIS_SINGLE;
}
