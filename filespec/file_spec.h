// One parsed directory or file specification, and an exclusion built on it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSpecTextSize = 81;   // 80 characters and the NUL
constexpr int kMaxSpecValues = 10;     // values read for one parameter or option

struct FileSpec {
  char text[kSpecTextSize];      // working text; after resolution the full path
  char raw[kSpecTextSize];       // the value as the parser returned it
  char sub_path[kSpecTextSize];  // path after a recursion marker ("\SUB\"), upper case
  int16_t one_level;             // a "\*\" was taken out before any recursion marker
  int16_t sub_one_level;         // a "\*\" was taken out of sub_path
};

struct ExcludeSpec : FileSpec {
  char name_pattern[kSpecTextSize];
  char dir_part[kSpecTextSize];
  uint8_t name_only;
  uint8_t all_files;
};
