#include "common/dos_path.h"
#include "common/sjis.h"
#include "platform/files/files.h"

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

// True when the last byte of s is a single-byte character (not the second
// byte of a double-byte one).
bool ends_with_single(std::string_view s, char* last) {
  size_t i = 0;
  bool single = false;
  while (i < s.size()) {
    if (sjis_char_len(s, i) == 2) {
      single = false;
      i += 2;
    } else {
      single = true;
      *last = s[i];
      ++i;
    }
  }
  return single;
}

}  // namespace

PathParts split_path(std::string_view path) {
  PathParts parts;
  if (starts_with_drive(path)) {
    parts.drive.assign(path.substr(0, 2));
    path.remove_prefix(2);
  }
  // One walk by characters finds the last separator and the last dot after it.
  size_t name_start = 0;
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (sjis_char_len(path, i) == 2) {
      ++i;
    } else if (is_sep(path[i])) {
      name_start = i + 1;
      dot = std::string_view::npos;
    } else if (path[i] == '.') {
      dot = i;
    }
  }
  parts.dir.assign(path.substr(0, name_start));
  std::string_view file = path.substr(name_start);
  if (file == "." || file == ".." || dot == std::string_view::npos) {
    parts.name.assign(file);
  } else {
    parts.name.assign(path.substr(name_start, dot - name_start));
    parts.ext.assign(path.substr(dot));
  }
  return parts;
}

std::string join_path(const PathParts& parts) {
  std::string out = parts.drive;
  if (out.size() == 1) out.push_back(':');
  out += parts.dir;
  char last = 0;
  if (!parts.dir.empty() && !(ends_with_single(parts.dir, &last) && is_sep(last)) &&
      !(parts.name.empty() && parts.ext.empty()))
    out.push_back('\\');
  out += parts.name;
  if (!parts.ext.empty() && parts.ext[0] != '.') out.push_back('.');
  out += parts.ext;
  return out;
}
