/*
 * Checks one exclusion value and splits it into a directory part and a name pattern. Markers are
 * taken out first, and a bare name is then kept as written. Any other value is resolved, made
 * canonical and cut after its last separator.
 */
#include "filespec/exclusion.h"

#include <cstring>
#include <string>

#include "filespec/full_path.h"
#include "filespec/markers.h"
#include "filespec/resolve.h"

namespace {

bool copy_field(const std::string& s, char* field) {
  if (s.size() >= kSpecTextSize) return false;
  std::memcpy(field, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

int canonicalize_exclusion(FileSpec* spec) {
  std::string path = spec->text;
  // A directory stands for all its files: C:\WORK becomes C:\WORK\*.*, while a path that ends in a
  // file name gets nothing added.
  if (is_directory(path.c_str())) {
    append_separator(&path);
    path += kAllFilesPattern;
  }
  std::string canonical;
  if (!full_path(path.c_str(), &canonical)) return 0;
  return copy_field(canonical, spec->text) ? 1 : 0;
}

int validate_exclusion(Host& host, const char* value, ExcludeSpec* spec) {
  if (!collapse_one_level(value, spec) || !split_recursion_marker(spec)) return 0;

  std::string prefix;
  if (split_dir_prefix(&prefix, spec->text) == 0) {
    spec->name_only = 1;
    spec->one_level = 1;
    std::memcpy(spec->name_pattern, spec->text, sizeof spec->name_pattern);
    spec->dir_part[0] = '\0';
  } else {
    spec->name_only = 0;
    ResolveResult result = resolve_spec(host, spec->text, spec->text, sizeof spec->text);
    if (result != RESOLVED_DIRECTORY && result != RESOLVED_FILE) return 0;
    if (!canonicalize_exclusion(spec)) return 0;
    size_t name_at = split_dir_prefix(&prefix, spec->text);
    std::string name = spec->text + name_at;
    if (name.empty()) name = kAllFilesPattern;
    // Both pieces come from spec->text or are "*.*", so they fit and the results need no test.
    copy_field(prefix, spec->dir_part);
    copy_field(name, spec->name_pattern);
  }
  spec->all_files = std::strcmp(spec->name_pattern, kAllFilesPattern) == 0 ? 1 : 0;
  return 1;
}
