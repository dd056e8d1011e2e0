/*
 * Fills up to two arguments into stored texts in a single pass from left to right. Inserted
 * arguments go straight to the output and are not scanned again, so a "%s" inside one stays as it
 * is. The first function steps over two-byte characters; the second works byte by byte and can
 * drop whole parts.
 */
#include "cli/message_format.h"

#include "common/sjis.h"

std::string fill_placeholders(const char* format, const char* arg1, const char* arg2) {
  std::string out;
  if (format == nullptr) return out;
  const char* args[2] = {arg1, arg2};
  int next_arg = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (sjis_char_len(p, 0) == 2) {
      out += p[0];
      out += p[1];
      ++p;
      continue;
    }
    if (*p == '%' && p[1] == 's') {
      // A third "%s" finds no argument and vanishes from the output.
      const char* arg = next_arg < 2 ? args[next_arg] : nullptr;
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

namespace {

bool known(const char* arg) { return arg != nullptr && arg[0] != '\0'; }

}  // namespace

std::string fill_english(const char* format, const char* arg1, const char* arg2) {
  std::string out;
  if (format == nullptr) return out;
  const char* args[2] = {arg1, arg2};
  int next_arg = 0;
  std::string part;
  bool in_part = false;
  bool part_known = true;
  for (const char* p = format; *p != '\0'; ++p) {
    std::string& to = in_part ? part : out;
    if (*p == '{' && !in_part) {
      in_part = true;
      part_known = true;
      part.clear();
    } else if (*p == '}' && in_part) {
      in_part = false;
      // With a null arg1 and "X" as arg2, "Open{ %s}{: %s}" gives "Open: X": the first part is
      // dropped but still uses up arg1.
      if (part_known) out += part;
    } else if (*p == '%' && p[1] == 's') {
      const char* arg = next_arg < 2 ? args[next_arg] : nullptr;
      ++next_arg;
      if (known(arg)) to += arg;
      else part_known = false;
      ++p;
    } else if (*p == '%' && p[1] == '%') {
      to += '%';
      ++p;
    } else {
      to += *p;
    }
  }
  return out;
}
