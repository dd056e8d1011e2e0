#include "lister/start_path.h"

#include <cstring>

#include "common/dos_path.h"
#include "common/sjis.h"
#include "filespec/file_spec.h"
#include "filespec/full_path.h"
#include "filespec/markers.h"
#include "filespec/resolve.h"
#include "filespec/text_walk.h"
#include "common/dos_wildcard.h"
#include "platform/dosview/drives.h"

namespace {

// Stands in for the '*' of a one-level marker while the recursion marker is
// split, so that the split leaves every level where it was written. Values
// holding control characters are refused, so it cannot clash.
constexpr char kLevelMark = '\x01';
constexpr const char* kAllNames = "*.*";
constexpr size_t kResolvedSize = kMaxExpandedLength + 1;

bool has_control_char(const char* value) {
  for (size_t i = 0; value[i] != '\0'; i += char_size_at(value, i)) {
    if (static_cast<unsigned char>(value[i]) < 0x20) return true;
  }
  return false;
}

std::string mark_levels(const char* value) {
  std::string s = value;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 3, kOneLevelMarker) == 0) {
      s[i + 1] = kLevelMark;
      i += 2;  // the closing backslash may open the next marker
    } else {
      i += char_size_at(s.c_str(), i);
    }
  }
  return s;
}

std::string unmark(std::string s) {
  for (size_t i = 0; i < s.size(); i += char_size_at(s.c_str(), i)) {
    if (s[i] == kLevelMark) s[i] = '*';
  }
  return s;
}

// Components of a path (no drive), empty ones left out.
std::vector<std::string> components(const char* path) {
  std::vector<std::string> out;
  std::string c;
  for (size_t pos = 0; path[pos] != '\0';) {
    pos = next_component(path, pos, &c);
    if (!c.empty()) out.push_back(unmark(c));
  }
  return out;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool DirPattern::matches(const std::vector<std::string>& rel, size_t depth) const {
  size_t k = levels.size(), m = sub.size();
  if (recursive ? depth < k + m : depth != k) return false;
  for (size_t i = 0; i < k; ++i) {
    if (!dos_wildcard_match(levels[i], rel[i])) return false;
  }
  for (size_t j = 0; j < m; ++j) {
    if (!dos_wildcard_match(sub[j], rel[depth - m + j])) return false;
  }
  return true;
}

StatusCode parse_start_spec(Host& host, const char* value, StartSpec* out) {
  *out = StartSpec();
  out->written = value;
  if (has_control_char(value)) return STS_INVDIRECTORY;

  // The markers are checked exactly as the driver checks them...
  FileSpec check{};
  if (!collapse_one_level(value, &check) || !split_recursion_marker(&check)) return STS_INVDIRECTORY;

  // ...then split again with every level kept in place.
  FileSpec spec{};
  std::string marked = mark_levels(value);
  std::memcpy(spec.text, marked.c_str(), marked.size() + 1);
  if (!split_recursion_marker(&spec)) return STS_INVDIRECTORY;
  out->dirs.recursive = spec.sub_path[0] != '\0';
  out->dirs.sub = components(spec.sub_path);
  // A second recursion marker would only ever match a directory named "...".
  for (const std::string& c : out->dirs.sub) {
    if (c == "...") return STS_INVDIRECTORY;
  }

  std::string head;
  StatusCode status = expand_logical_names(host, spec.text, &head);
  if (status != STS_NORMAL) return status;

  std::string dir_prefix;
  size_t name_at = split_dir_prefix(&dir_prefix, head.c_str());
  std::string name = unmark(head.substr(name_at));
  if (name.empty()) name = kAllNames;

  // The prefix runs up to the first component with a wildcard; from there on
  // each component is one level.
  size_t pos = (starts_with_drive(dir_prefix)) ? 2 : 0;
  size_t fixed_end = dir_prefix.size();
  bool in_levels = false;
  std::string comp;
  while (pos < dir_prefix.size()) {
    size_t start = pos;
    pos = next_component(dir_prefix.c_str(), pos, &comp);
    bool wild = has_dos_wildcards(comp) || comp.find(kLevelMark) != std::string::npos;
    if (!in_levels && wild) {
      in_levels = true;
      fixed_end = start + (is_sep(dir_prefix[start]) ? 1 : 0);
    }
    if (in_levels && !comp.empty()) out->dirs.levels.push_back(unmark(comp));
  }
  out->prefix = dir_prefix.substr(0, fixed_end);
  out->pattern = name;
  out->pattern_is_fixed = !has_dos_wildcards(name);

  char resolved[kResolvedSize];
  if (out->dirs.levels.empty()) {
    // Validated as the driver validates it: the directory with the name.
    std::string whole = out->prefix + name;
    ResolveResult r = resolve_spec(host, whole.c_str(), resolved, sizeof resolved);
    if (r != RESOLVED_DIRECTORY && r != RESOLVED_FILE) return r;
    if (r == RESOLVED_DIRECTORY && out->pattern_is_fixed && !out->dirs.recursive) {
      out->prefix = whole + "\\";
      out->pattern = kAllNames;
      out->pattern_is_fixed = false;
      out->resolved = resolved;
      return dos_to_host(out->resolved, &out->host_base) ? STS_NORMAL : STS_INVDIRECTORY;
    }
  }
  ResolveResult r = resolve_spec(host, out->prefix.c_str(), resolved, sizeof resolved);
  if (r == RESOLVED_FILE) return STS_INVDIRECTORY;
  if (r != RESOLVED_DIRECTORY) return r;
  out->resolved = resolved;
  return dos_to_host(out->resolved, &out->host_base) ? STS_NORMAL : STS_INVDIRECTORY;
}
