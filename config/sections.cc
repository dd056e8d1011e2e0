/*
 * Walks a file line by line and lets the handler of a matching header read on through the same
 * LineFile, so the loop itself meets only the lines that handlers leave.
 */
#include "config/sections.h"

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The comparison stops at the end of name: "Colors]" matches "color", and an empty name matches
// any header. A longer name must therefore stand before its own prefix in a table.
bool section_matches(const char* text, const char* name) {
  for (size_t i = 0; name[i] != '\0'; ++i) {
    if (text[i] == '\0' || ascii_lower(text[i]) != ascii_lower(name[i])) return false;
  }
  return true;
}

int read_sections(LineFile* file, const SectionEntry* table, int16_t count,
                  DefaultSectionHandler default_handler) {
  int result = 1;
  char line[kLineBufferSize];
  while (result == 1 && lf_next_line(file, line)) {
    bool handled = false;
    // The rest of a cut line is no header, whatever it begins with.
    if (count > 0 && line[0] == '[' && !file->line_rest) {
      for (int16_t i = 0; i < count; ++i) {
        if (section_matches(line + 1, table[i].section_name)) {
          result = table[i].section_handler(file, table[i].handler_argument);
          handled = true;
          break;
        }
      }
    }
    if (!handled && default_handler != nullptr) result = default_handler(file);
  }
  return result == 0 ? 1 : result;
}
