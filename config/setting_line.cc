/*
 * Cuts a setting line into an upper-cased key and a value joined from the tokens after it. The
 * token position is shared, so a caller that is itself partway through next_token loses its place.
 */
#include "config/setting_line.h"

#include <cstring>

#include "cli/lexer.h"
#include "common/sjis.h"
#include "config/line_file.h"

namespace {

constexpr char kOutsideQuotes[] = " \t\"";
constexpr char kInsideQuotes[] = "\"";

// Appends src to the text in dst (kSettingTextSize bytes) as far as it fits,
// keeping double-byte characters whole.
void append_bounded(char* dst, const char* src) {
  size_t n = std::strlen(dst);
  const size_t max = kSettingTextSize - 1;
  for (size_t i = 0; src[i] != '\0';) {
    size_t width = sjis_char_len(src, i);
    // With 79 bytes in dst, a double-byte character would make 81, over the 80 allowed, so copying
    // stops before it.
    if (n + width > max) break;
    std::memcpy(dst + n, src + i, width);
    n += width;
    i += width;
  }
  dst[n] = '\0';
}

}  // namespace

int split_setting(const char* line, char* key, char* value) {
  char work[kLineBufferSize];
  size_t n = std::strlen(line);
  if (n > kLineMax) n = kLineMax;
  std::memcpy(work, line, n);
  work[n] = '\0';

  key[0] = '\0';
  value[0] = '\0';
  char separator = '\0';
  char* rest = nullptr;
  append_bounded(key, next_token(work, kOutsideQuotes, &separator, &rest));
  to_upper_sjis(key, key);
  if (separator == '\0' || rest == nullptr || *rest == '\0') return 0;

  bool inside = false;
  do {
    char* token = next_token(nullptr, inside ? kInsideQuotes : kOutsideQuotes, &separator, &rest);
    if (token == nullptr) break;
    // The quote that ended this token changes the delimiters for the next: KEY a "b c" d gives the
    // value ab cd.
    if (separator == '"') inside = !inside;
    append_bounded(value, token);
  } while (separator != '\0');
  return inside ? 0 : 1;
}
