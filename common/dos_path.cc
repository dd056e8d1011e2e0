/*
 * Splits and compares DOS paths one character at a time, so the second byte of a double-byte
 * character is never taken for a separator or a letter.
 */
#include "common/dos_path.h"

std::vector<std::string> split_dos_path(std::string_view path) {
  std::vector<std::string> parts;
  for_each_dos_component(path, [&](std::string_view c) { parts.emplace_back(c); });
  return parts;
}

size_t dos_last_component_start(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size();) {
    size_t n = sjis_char_len(path, i);
    // For "A:\DIR\" the result is 7, the path's size: nothing follows the last separator.
    if (n == 1 && is_dos_separator(path[i])) start = i + 1;
    i += n;
  }
  return start;
}

namespace {
char dos_fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool dos_name_equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (sjis_char_len(a, i) == 2) {
      // The equal sizes checked above keep b[i + 1] in range.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (dos_fold(a[i]) != dos_fold(b[i])) {
      return false;
    }
  }
  return true;
}
