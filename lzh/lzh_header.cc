#include "lzh/lzh_header.h"

#include <string>

#include "common/cp932.h"
#include "common/sjis.h"

namespace {

constexpr uint32_t kUnixTypeMask = 0170000, kUnixLink = 0120000;

}  // namespace

// A DOS-form path (backslash between code page 932 components) as host text.
std::string dos_path_to_host(const std::string& dos) {
  std::string out, part;
  auto flush = [&] {
    if (part.empty()) return;
    std::string u;
    if (!out.empty()) out.push_back('/');
    out += cp932_to_utf8(part, &u) ? u : part;
    part.clear();
  };
  for (size_t i = 0; i < dos.size(); ++i) {
    if (sjis_char_len(dos, i) == 2) {
      part.append(dos, i, 2);
      ++i;
    } else if (dos[i] == '\\') {
      flush();
    } else {
      part.push_back(dos[i]);
    }
  }
  flush();
  return out;
}

bool is_directory_method(const std::string& method) { return method == "-lhd-"; }

bool is_symlink_member(const MemberHeader& h) {
  // The mode decides whatever the method; such a member holds no file.
  if (h.has_unix_mode && (h.unix_mode & kUnixTypeMask) != 0) return (h.unix_mode & kUnixTypeMask) == kUnixLink;
  if (!is_directory_method(h.method)) return false;
  return link_target_bar(h) != std::string::npos;
}

size_t link_target_bar(const MemberHeader& h) {
  if (h.os_id == 'U') return h.path.find('|');
  for (size_t i = 0; i < h.path.size(); ++i) {
    if (sjis_char_len(h.path, i) == 2) {
      ++i;
    } else if (h.path[i] == '|') {
      return i;
    }
  }
  return std::string::npos;
}

bool link_lacks_target(const MemberHeader& h) {
  const size_t bar = link_target_bar(h);
  return bar == std::string::npos || bar + 1 == h.path.size();
}

bool split_link_member(const MemberHeader& h, MemberHeader* entry, std::string* target) {
  const size_t bar = link_target_bar(h);
  if (bar == std::string::npos || bar + 1 == h.path.size()) return false;
  *entry = h;
  entry->path = h.path.substr(0, bar);
  // The exact host path, when there is one, carries the target as it is.
  // Our own raw-bytes extension puts a NUL there; the UTF-16 names a '|'.
  size_t host_bar = h.host_path.find('\0');
  if (host_bar == std::string::npos) host_bar = h.host_path.find('|');
  if (host_bar != std::string::npos) {
    *target = h.host_path.substr(host_bar + 1);
    entry->host_path = h.host_path.substr(0, host_bar);
    if (!target->empty()) return true;
  }
  // Reading made every '/' of the name a backslash; a target that held a
  // backslash of its own came with the exact host path.
  std::string field;
  const std::string stored = h.path.substr(bar + 1);
  for (size_t i = 0; i < stored.size(); ++i) {
    if (h.os_id != 'U' && sjis_char_len(stored, i) == 2) {
      field.append(stored, i++, 2);
    } else {
      field.push_back(stored[i] == '\\' ? '/' : stored[i]);
    }
  }
  std::string utf8;
  *target = h.os_id != 'U' && cp932_to_utf8(field, &utf8) ? utf8 : field;
  return true;
}

bool is_known_method_id(const uint8_t* m) {
  if (m[0] != '-' || m[4] != '-') return false;
  const char a = static_cast<char>(m[1]), b = static_cast<char>(m[2]), c = static_cast<char>(m[3]);
  if (a == 'l' && b == 'h') return (c >= '0' && c <= '7') || c == 'd';
  if (a == 'l' && b == 'z') return c == 's' || c == '4' || c == '5';
  if (a == 'p' && b == 'm') return c >= '0' && c <= '2';
  return false;
}
