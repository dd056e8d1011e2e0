/*
 * Walks double-byte text from its start, because a byte such as 0x5C may be a character or the
 * second half of one (表 is 95 5C). Neither function reads past the terminating NUL, even after a
 * lone lead byte.
 */
#include "common/sjis.h"

SjisClass sjis_class_at(const char* text, size_t index) {
  size_t i = 0;
  while (true) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) return SJIS_INVALID;
    if (is_lead_byte(c)) {
      if (i == index) return SJIS_LEAD;
      unsigned char t = static_cast<unsigned char>(text[i + 1]);
      if (t == 0) return SJIS_INVALID;
      if (i + 1 == index) return is_trail_byte(t) ? SJIS_TRAIL : SJIS_INVALID;
      i += 2;
    } else {
      if (i == index) return SJIS_SINGLE;
      ++i;
    }
  }
}

void to_upper_sjis(const char* src, char* dst) {
  size_t i = 0;
  while (src[i] != '\0') {
    char c = src[i];
    if (is_lead_byte(c)) {
      dst[i] = c;
      // Counts the lone lead byte so that the terminator lands after it.
      if (src[i + 1] == '\0') { ++i; break; }
      dst[i + 1] = src[i + 1];
      i += 2;
    } else {
      dst[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      ++i;
    }
  }
  dst[i] = '\0';
}
