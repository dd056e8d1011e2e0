/*
 * Builds the result in a single pass over the format, stepping over two bytes wherever it
 * recognizes a pair.
 */
#include "cli/message_format.h"

#include "common/sjis.h"

std::string fill_placeholders(const char* format, const char* arg1, const char* arg2) {
  std::string out;
  if (format == nullptr) return out;
  const char* args[2] = {arg1, arg2};
  int next_arg = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (is_lead_byte(*p) && p[1] != '\0') {
      out += p[0];
      out += p[1];
      ++p;
      continue;
    }
    if (*p == '%' && p[1] == 's') {
      const char* arg = next_arg < 2 ? args[next_arg] : nullptr;
      // Counted even for a null argument, so arg2 never moves up to the first "%s".
      ++next_arg;
      if (arg != nullptr) out += arg;
      ++p;
      continue;
    }
    if (*p == '%' && p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    out += *p;
  }
  return out;
}
