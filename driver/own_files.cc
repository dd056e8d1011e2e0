#include "driver/own_files.h"

#include <string_view>

#include "common/dos_path.h"
#include "platform/dosview/dos_names.h"
#include "platform/dosview/drives.h"
#include "platform/files/files.h"

const char* const kWorkLockName = "_ZARBEL_.LCK";
const char* const kArchiveExt = ".LZH";

namespace {

// The name and extension, as split_path finds them; asked of every list
// line, so without building the other parts.
std::string_view last_component(std::string_view path) {
  if (starts_with_drive(path)) path.remove_prefix(2);
  return path.substr(dos_last_component_start(path));
}

// True when `path` ends in `name` with ASCII letters folded. Every entry
// whose last component is `name` (as dos_name_equal_ci compares) passes, so
// only those that pass need their components found.
bool ends_in_folded(std::string_view path, std::string_view name) {
  if (path.size() < name.size()) return false;
  const char* tail = path.data() + (path.size() - name.size());
  for (size_t i = name.size(); i-- > 0;) {
    char a = tail[i], b = name[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::string archive_file_name(const std::string& archive_name) {
  if (!split_path(archive_name).ext.empty()) return archive_name;
  return archive_name + kArchiveExt;
}

void OwnFiles::add(const std::string& dos_path) {
  std::string host;
  if (!dos_to_host(dos_path, &host)) return;  // no such folder: nothing there to list
  files_.push_back({std::string(last_component(dos_path)), host});
}

bool OwnFiles::names_own_file(const std::string& entry) const {
  bool maybe = false;
  for (const Own& own : files_) maybe = maybe || ends_in_folded(entry, own.name);
  if (!maybe) return false;
  std::string_view name = last_component(entry);
  std::string host;
  bool resolved = false;
  for (const Own& own : files_) {
    if (!dos_name_equal_ci(name, own.name)) continue;
    if (!resolved && !dos_to_host(entry, &host)) return false;
    resolved = true;
    if (host == own.host) return true;
  }
  return false;
}
