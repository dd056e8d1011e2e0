/*
 * Finds a keyword from an abbreviation and turns digit strings into range-checked numbers. Both
 * report through a status and write their out-fields on success alone, so a caller's defaults
 * survive a failure. Any out-pointer may be null.
 */
#include "cli/keywords.h"

#include <cstring>

namespace {

constexpr int32_t kLargestValue = INT32_MAX;  // a longer digit string is refused

unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

// The NUL test refuses a text longer than the keyword: "NAMES" does not match "NAME".
bool begins_with(const char* keyword, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char k = static_cast<unsigned char>(keyword[i]);
    if (k == '\0' || fold(k) != fold(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

bool in_class(int64_t value, int16_t range_class) {
  switch (range_class) {
    case 0: return value >= -32768 && value <= 32767;
    case 1: return value >= 0 && value <= 65535;
    case 2: return value >= 0 && value <= 32767;
    case 3: return value >= 0 && value <= 65535;
    case 5: return value >= 0 && value <= kLargestValue;
    default: return true;
  }
}

}  // namespace

StatusCode keyword_lookup(const char* const* keywords, int16_t count, const char* text,
                          int16_t* index, int16_t* negated) {
  if (keywords == nullptr || text == nullptr) return STS_INVVALUE;
  int16_t no_form = 0;
  if ((text[0] == 'N' || text[0] == 'n') && (text[1] == 'O' || text[1] == 'o')) {
    no_form = 1;
    text += 2;
  }
  // After "NO" alone n is 0 and every keyword matches, so the result is ambiguous unless the list
  // has one entry.
  size_t n = std::strlen(text);
  int16_t candidate = -1;
  for (int16_t i = 0; i < count; ++i) {
    if (keywords[i] == nullptr || !begins_with(keywords[i], text, n)) continue;
    // A full match gets no preference: "DIR" is ambiguous beside "DIRS".
    if (candidate >= 0) return STS_AMBOPT;
    candidate = i;
  }
  if (candidate < 0) return STS_INVVALUE;
  if (index != nullptr) *index = candidate;
  if (negated != nullptr) *negated = no_form;
  return 1;
}

StatusCode text_to_number(const char* text, int16_t range_class, int32_t* value) {
  if (text == nullptr) return STS_INVVALUE;
  // An empty text passes the loop and gives 0.
  int64_t v = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return STS_INVVALUE;
    v = v * 10 + (*p - '0');
    // Testing after each digit keeps v below 10 times the limit plus 10, so the 64-bit sum cannot
    // overflow however long the text is.
    if (v > kLargestValue) return STS_INVVALUE;
  }
  if (!in_class(v, range_class)) return STS_INVVALUE;
  if (value != nullptr) *value = static_cast<int32_t>(v);
  return STS_NORMAL;
}

StatusCode text_to_short(const char* text, int16_t* value) {
  int32_t v = 0;
  StatusCode result = text_to_number(text, 2, &v);
  if (result == STS_NORMAL && value != nullptr) *value = static_cast<int16_t>(v);
  return result;
}
