#include "filespec/name_check.h"

#include <cstring>
#include <string_view>

#include "common/sjis.h"

namespace {

bool has_single(std::string_view part, char c) {
  for (size_t i = 0; i < part.size();) {
    if (part[i] == c) return true;
    i += sjis_char_len(part, i);
  }
  return false;
}

// A set counts one; a double-byte character outside a set counts its two
// bytes, as it does in a part without a set.
int set_count(std::string_view part) {
  int count = 0;
  bool in_set = false;
  for (size_t i = 0; i < part.size();) {
    size_t step = sjis_char_len(part, i);
    if (in_set) {
      if (step == 1 && part[i] == ']') in_set = false;
    } else {
      if (step == 1 && part[i] == '[') in_set = true;
      count += static_cast<int>(step);
    }
    i += step;
  }
  return count;
}

}  // namespace

int analyse_name(const char* component, int* name_count, int* ext_count) {
  std::string_view all(component);
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < all.size();) {
    if (all[i] == '.') { dot = i; break; }
    i += sjis_char_len(all, i);
  }
  std::string_view name = all.substr(0, dot == std::string_view::npos ? all.size() : dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view(".") : all.substr(dot);

  int result = 0;
  int* counts[2] = {name_count, ext_count};
  std::string_view parts[2] = {name, ext};
  for (int k = 0; k < 2; ++k) {
    if (has_single(parts[k], '[')) {
      if (!has_single(parts[k], ']')) return -1;
      *counts[k] = set_count(parts[k]);
      result = 1;
    } else {
      *counts[k] = static_cast<int>(parts[k].size());
    }
  }
  return result;
}

bool passes_name_check(const char* component) {
  int name_count = 0;
  int ext_count = 0;
  int result = analyse_name(component, &name_count, &ext_count);
  // The whole length is used, not the two counts: "LONGFILENAME" counts 12 and 1 for the absent
  // dot, yet passes. With sets that 1 does count, so "ABCDEFGHIJK[L]" fails at 13.
  if (result == 0) return std::strlen(component) <= static_cast<size_t>(kMaxNameLength);
  if (result == 1) return name_count + ext_count <= kMaxNameLength;
  return false;
}
