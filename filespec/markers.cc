#include "filespec/markers.h"

#include <cstring>

#include "common/sjis.h"
#include "filespec/text_walk.h"

namespace {

// Removes the '\' and '*' of the first "\*\" in s; true when there was one.
bool collapse_first_one_level(std::string* s) {
  size_t at = find_chars(s->c_str(), kOneLevelMarker);
  if (at == kNotFound) return false;
  s->erase(at, 2);
  return true;
}

bool copy_field(const std::string& s, char* field) {
  if (s.size() >= kSpecTextSize) return false;
  std::memcpy(field, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

size_t split_dir_prefix(std::string* prefix, const char* text) {
  size_t sep = find_last_single_of(text, "\\/:");
  size_t name = (sep == kNotFound) ? 0 : sep + 1;
  prefix->assign(text, name);
  return name;
}

size_t split_dir_prefix(char* out, size_t out_size, const char* text) {
  std::string prefix;
  size_t name = split_dir_prefix(&prefix, text);
  if (prefix.size() >= out_size) {
    if (out_size > 0) out[0] = '\0';
    return kNotFound;
  }
  std::memcpy(out, prefix.c_str(), prefix.size() + 1);
  return name;
}

int collapse_one_level(const char* value, FileSpec* spec) {
  if (std::strlen(value) >= kSpecTextSize) return 0;
  if (find_chars(value, kCombinedMarker) != kNotFound) return 0;
  std::string text = value;
  size_t one = find_chars(value, kOneLevelMarker);
  size_t rec = find_chars(value, kRecursionMarker);
  int16_t one_level = 0;
  if (one != kNotFound && (rec == kNotFound || one < rec)) {
    text.erase(one, 2);
    one_level = 1;
  }
  copy_field(text, spec->text);
  spec->one_level = one_level;
  return 1;
}

int split_recursion_marker(FileSpec* spec) {
  spec->sub_path[0] = '\0';
  const char* text = spec->text;
  size_t marker = find_chars(text, kRecursionMarker);
  if (marker == kNotFound) return find_chars(text, "...") == kNotFound ? 1 : 0;

  std::string head(text, marker + 1);
  std::string tail(text + marker + std::strlen(kRecursionMarker) - 1);
  std::string tail_dir;
  size_t name_at = split_dir_prefix(&tail_dir, tail.c_str());
  std::string name = tail.substr(name_at);

  if (name.empty()) {
    head += "*.*";
  } else if (find_chars(name.c_str(), ".") == kNotFound) {
    tail_dir += name;  // a directory name: it belongs below the marker
  } else {
    if (tail_dir == "\\") return 0;  // a file name right after the marker
    head += name;
  }

  spec->sub_one_level = collapse_first_one_level(&tail_dir) ? 1 : 0;
  if (!ends_with_single_of(tail_dir.c_str(), "\\/")) tail_dir += '\\';
  to_upper_sjis(tail_dir.c_str(), &tail_dir[0]);
  // Both pieces are shorter than the text they came from, plus the "\" or
  // "*.*" that replaces the four bytes of the marker.
  if (!copy_field(tail_dir, spec->sub_path) || !copy_field(head, spec->text)) return 0;
  return 1;
}
