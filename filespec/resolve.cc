#include "filespec/resolve.h"

#include <cstring>
#include <optional>

#include "common/sjis.h"
#include "filespec/name_check.h"
#include "filespec/text_walk.h"
#include "platform/dosview/drives.h"
#include "platform/dosview/env.h"

namespace {

std::optional<std::string> current_full_dir() {
  const char* dir = full_current_dir(0);
  if (dir == nullptr) return std::nullopt;
  return std::string(dir);
}

// Puts back the named drive's directory, then the drive and directory that
// were current at entry, whichever way resolve_dir leaves.
class DirRestorer {
 public:
  DirRestorer(std::string target, std::string origin)
      : target_(std::move(target)), origin_(std::move(origin)) {}
  ~DirRestorer() { restore_dirs(target_.c_str(), origin_.c_str()); }
  DirRestorer(const DirRestorer&) = delete;
  DirRestorer& operator=(const DirRestorer&) = delete;

 private:
  std::string target_;
  std::string origin_;
};

// The size test counts the terminator: with out_size 8, "C:\WORK" (7 characters) fits and 8
// characters do not. Nothing is copied before the test, which keeps out intact on refusal.
ResolveResult store(const std::string& path, ResolveResult result, char* out, size_t out_size) {
  if (path.size() >= out_size) return result == RESOLVED_FILE ? STS_INVFILE : STS_INVDIRECTORY;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return result;
}

void append_component(std::string* dir, const std::string& name) {
  // A root such as "C:\" already ends in its separator. The test goes by character, so a name
  // whose double-byte last character ends in byte 0x5C still gets one.
  if (!ends_with_single_of(dir->c_str(), "\\")) *dir += '\\';
  *dir += name;
}

// out = dir + name when that is a directory (then its full form), else the
// file name dir + name after the name check.
ResolveResult dir_or_file(std::string dir, const std::string& name, char* out, size_t out_size) {
  append_component(&dir, name);
  // The probe comes before the name check, so an existing directory with a long host name is
  // accepted. It moves the current directory; the caller's DirRestorer undoes that.
  if (change_to_path(dir.c_str()) == 0) {
    std::optional<std::string> full = current_full_dir();
    if (!full) return STS_INVDIRECTORY;
    return store(*full, RESOLVED_DIRECTORY, out, out_size);
  }
  if (!passes_name_check(name.c_str())) return STS_INVFILE;
  return store(dir, RESOLVED_FILE, out, out_size);
}

}  // namespace

StatusCode expand_logical_names(Host& host, const char* path, std::string* out) {
  std::string text = path;
  for (int depth = 0;; ++depth) {
    if (text.size() > kMaxExpandedLength) return STS_INVDIRECTORY;
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 1) break;
    if (colon == 0 || depth == kMaxLogicalDepth) return STS_NOTENV;
    std::string name = text.substr(0, colon);
    to_upper_sjis(name.c_str(), &name[0]);
    std::optional<std::string> value = env_get(host, name.c_str());
    if (!value) return STS_NOTENV;
    text = *value + text.substr(colon + 1);
  }
  *out = text;
  return STS_NORMAL;
}

ResolveResult resolve_spec(Host& host, const char* path, char* out, size_t out_size) {
  std::string expanded;
  StatusCode status = expand_logical_names(host, path, &expanded);
  if (status != STS_NORMAL) return status;
  return resolve_dir(out, out_size, expanded.c_str());
}

ResolveResult resolve_dir(char* out, size_t out_size, const char* path) {
  std::optional<std::string> origin = current_full_dir();
  if (!origin) return STS_INVDIRECTORY;

  std::string text(std::strlen(path), '\0');
  to_upper_sjis(path, &text[0]);
  if (text.empty()) return store(*origin, RESOLVED_DIRECTORY, out, out_size);

  if (text.size() >= 2 && text[1] == ':') {
    // 'A' is 0x41, so "D:" gives 4, while '1' (0x31) gives -15 and is refused before select_drive
    // sees it.
    int drive = static_cast<unsigned char>(text[0]) - 0x40;
    if (drive < 1 || drive > kDriveCount || select_drive(drive) != 0) return STS_INVDRIVE;
    text.erase(0, 2);
  }
  if (text.empty()) {
    std::optional<std::string> full = current_full_dir();
    // Only the drive was switched here and no directory moved, so going back to the origin is
    // enough without a DirRestorer.
    change_to_path(origin->c_str());
    if (!full) return STS_INVDIRECTORY;
    return store(*full, RESOLVED_DIRECTORY, out, out_size);
  }

  std::optional<std::string> target = current_full_dir();
  if (!target) {
    change_to_path(origin->c_str());
    return STS_INVDIRECTORY;
  }
  // From here on each return path may have moved the target drive's directory; the destructor runs
  // after the result is stored.
  DirRestorer restorer(*target, *origin);
  std::string root = target->substr(0, 3);  // "X:\"

  size_t sep = find_last_single_of(text.c_str(), "\\/");
  // A second drive inside the path would change that drive's directory
  // behind our back; DOS refuses ':' in a name anyway.
  size_t colon = text.find(':');
  if (colon != std::string::npos) {
    // "C:D:\X" leaves "D:\X", with the colon before the last separator, so the directory part is
    // at fault; "C:D:OLD" has no separator and counts as a bad file name.
    return (sep != kNotFound && colon < sep) ? STS_INVDIRECTORY : STS_INVFILE;
  }

  if (sep == kNotFound) {  // one relative component
    if (change_to_path(text.c_str()) == 0) {
      std::optional<std::string> full = current_full_dir();
      if (!full) return STS_INVDIRECTORY;
      return store(*full, RESOLVED_DIRECTORY, out, out_size);
    }
    if (!passes_name_check(text.c_str())) return STS_INVFILE;
    std::string path = *target;
    append_component(&path, text);
    return store(path, RESOLVED_FILE, out, out_size);
  }

  if (sep == 0) {  // one component just below the root
    if (text.size() == 1) return store(root, RESOLVED_DIRECTORY, out, out_size);
    // Built from the root, not from *target, because a leading separator ignores the current
    // directory.
    std::string path = root + text.substr(1);
    if (change_to_path(path.c_str()) == 0) {
      std::optional<std::string> full = current_full_dir();
      if (!full) return STS_INVDIRECTORY;
      return store(*full, RESOLVED_DIRECTORY, out, out_size);
    }
    return store(path, RESOLVED_FILE, out, out_size);
  }

  // "\WORK\NEW.TXT" has sep 5 and splits into "\WORK" and "NEW.TXT"; a trailing separator leaves
  // last empty.
  std::string dir_part = text.substr(0, sep);
  std::string last = text.substr(sep + 1);
  if (change_to_path(dir_part.c_str()) != 0) return STS_INVDIRECTORY;
  std::optional<std::string> dir = current_full_dir();
  if (!dir) return STS_INVDIRECTORY;
  if (last.empty()) return store(*dir, RESOLVED_DIRECTORY, out, out_size);
  return dir_or_file(*dir, last, out, out_size);
}
