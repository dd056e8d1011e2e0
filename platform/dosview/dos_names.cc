/*
 * Maps names between DOS and host folders in both directions. Towards the host, find_host_name
 * probes the folder for the converted and the raw name before it turns to the folder's forms, and
 * new_host_name names what does not exist yet. Towards DOS, the form an entry has within its
 * folder is preferred, with dos_stand_in for a name taken on its own.
 */
#include "platform/dosview/dos_names.h"

#include "common/cp932.h"
#include "common/sjis.h"
#include "platform/dosview/dos_stand_in.h"
#include "platform/dosview/folder_forms.h"
#include "platform/dosview/view_host.h"
#include "platform/host_fs.h"

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }


}  // namespace

bool dos_is_rooted(std::string_view path) { return !path.empty() && is_sep(path[0]); }


bool dos_name_ends_clean(std::string_view dos_name) {
  size_t i = 0;
  // The scan must start at the front, since a trail byte can have the value of a lead byte: 83 83
  // is one whole character and ends clean, while 41 83 ends in a lone lead byte.
  while (i < dos_name.size()) {
    if (is_lead_byte(dos_name[i])) {
      if (i + 1 >= dos_name.size()) return false;
      i += 2;
    } else {
      ++i;
    }
  }
  return true;
}

bool host_name_to_dos(std::string_view host_name, std::string* dos_name) {
  if (host_name.empty() || host_name == "." || host_name == "..") return false;
  *dos_name = dos_stand_in(host_name);
  return true;
}

bool host_dir_name_to_dos(std::string_view host_name, std::string* dos_name) {
  // Every stand-in is whole characters, so a separator after it stays one.
  return host_name_to_dos(host_name, dos_name);
}

std::string new_host_name(std::string_view dos_name) {
  std::string utf8;
  if (cp932_to_utf8(dos_name, &utf8)) return utf8;
  return std::string(dos_name);
}

bool find_host_name(const std::string& host_dir, std::string_view dos_name,
                    std::string* host_name) {
  std::string utf8;
  bool converts = cp932_to_utf8(dos_name, &utf8);
  if (converts && host_lexists(view_host(), host_join(host_dir, utf8))) {
    *host_name = utf8;
    return true;
  }
  std::string raw(dos_name);
  // A plain ASCII name converts to itself, so the same path is not looked up twice; a name that
  // does not convert gets its first lookup here.
  if ((!converts || raw != utf8) && host_lexists(view_host(), host_join(host_dir, raw))) {
    *host_name = raw;
    return true;
  }
  // The folder's forms are unique ignoring case: one lookup is both the
  // stand-in rule and the case-insensitive rule.
  return folder_host_name(host_dir, dos_name, host_name);
}

std::vector<std::string> dos_names_in_folder(const std::string& host_dir, const std::vector<std::string>& names) {
  return cached_folder_forms(host_dir, names);
}

bool host_entry_to_dos(const std::string& host_dir, std::string_view host_name, std::string* dos_name) {
  if (host_name.empty() || host_name == "." || host_name == "..") return false;
  if (!folder_entry_form(host_dir, host_name, dos_name)) *dos_name = dos_stand_in(host_name);
  return true;
}
