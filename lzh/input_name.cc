#include "lzh/input_name.h"

#include <vector>

#include "common/cp932.h"
#include "common/dos_path.h"
#include "platform/dosview/dos_names.h"
#include "platform/dosview/drives.h"

bool holds_host_bytes(std::string_view components, bool* decided) {
  *decided = true;
  for (const std::string& c : split_dos_path(components)) {
    if (c == "." || c == "..") return false;
    std::string utf8, form;
    if (!cp932_to_utf8(c, &utf8) || has_control_char(c)) return true;
    if (host_name_to_dos(utf8, &form) && form != c) return true;
  }
  *decided = false;
  return false;
}

std::string with_host_forms(const std::string& dos, const std::string& host) {
  std::string full;
  if (!host_to_dos(host, &full)) return dos;
  size_t from = dos.size() >= 2 && dos[1] == ':' ? 2 : 0;
  std::vector<std::string> typed = split_dos_path(std::string_view(dos).substr(from));
  std::vector<std::string> forms = split_dos_path(std::string_view(full).substr(full.size() >= 2 && full[1] == ':' ? 2 : 0));
  if (typed.empty() || forms.size() < typed.size()) return dos;
  std::string out = dos.substr(0, from);
  if (from < dos.size() && (dos[from] == '\\' || dos[from] == '/')) out += '\\';
  for (size_t i = forms.size() - typed.size(); i < forms.size(); ++i) {
    if (i > forms.size() - typed.size()) out += '\\';
    out += forms[i];
  }
  return out;
}

bool HostBytesCheck::holds(const std::string& dos) {
  std::string_view path(dos);
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  const size_t cut = dos_last_component_start(path);
  if (!set_ || path.substr(0, cut) != folder_) {
    folder_.assign(path.substr(0, cut));
    set_ = true;
    held_ = holds_host_bytes(folder_, &decided_);
  }
  if (decided_) return held_;
  bool decided;
  return holds_host_bytes(path.substr(cut), &decided);
}

bool input_stored_name(const std::string& line, bool with_dirs, HostBytesCheck* check, StoredName* out,
                       std::string* why) {
  std::string dos = typed_to_cp932(line);
  if (check->holds(dos)) {
    std::string host;
    if (dos_to_host(dos, &host)) dos = with_host_forms(dos, host);
  }
  return make_stored_name(dos, with_dirs, out, why);
}
