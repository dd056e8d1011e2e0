#include "lister/dos_name.h"

#include "platform/drives.h"

namespace {

bool plain_ascii(std::string_view s) {
  for (char c : s) {
    if (c < 0x20 || c > 0x7E || c == '\\') return false;
  }
  return !s.empty();
}

}  // namespace

bool append_dos_name(std::string_view host_name, std::string* out) {
  // Most names are plain ASCII; they skip the conversion and its copy.
  if (plain_ascii(host_name) && host_name != "." && host_name != "..") {
    out->append(host_name.data(), host_name.size());
    return true;
  }
  std::string dos;
  if (!host_name_to_dos(host_name, &dos)) return false;
  *out += dos;
  return true;
}
