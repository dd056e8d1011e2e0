// DOS paths walked by characters: '\' and '/' separate components, except
// a '\' that is the second byte of a double-byte character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/sjis.h"

// A separator at s[i], where a character starts.
inline bool is_dos_separator(char c) { return c == '\\' || c == '/'; }

// Calls f(component) with each non-empty component of a DOS path, in order.
template <class F>
void for_each_dos_component(std::string_view path, F&& f) {
  size_t start = 0;
  for (size_t i = 0; i < path.size();) {
    size_t n = sjis_char_len(path, i);
    if (n == 1 && is_dos_separator(path[i])) {
      if (i > start) f(path.substr(start, i - start));
      start = i + 1;
    }
    i += n;
  }
  if (path.size() > start) f(path.substr(start));
}

// The components of a DOS path; empty components are dropped.
std::vector<std::string> split_dos_path(std::string_view path);
// Where the last component starts: just past the last separator, or 0.
size_t dos_last_component_start(std::string_view path);
// True for "X:..." where X is a single-byte character: a drive prefix.
inline bool starts_with_drive(std::string_view p) { return p.size() >= 2 && p[1] == ':' && !is_lead_byte(p[0]); }
// Equal when ASCII letters outside double-byte characters are folded.
bool dos_name_equal_ci(std::string_view a, std::string_view b);
