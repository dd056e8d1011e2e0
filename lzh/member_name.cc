#include "lzh/member_name.h"

#include "common/cp932.h"
#include "common/dos_path.h"
#include "common/dos_wildcard.h"
#include "common/sjis.h"

namespace {

bool is_separator_at(std::string_view s, size_t i) { return is_dos_separator(s[i]); }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:" or "C:\..." or "C:NAME": a DOS drive, which has no meaning below the
// target. Other colons are ordinary characters here.
bool has_drive_prefix(std::string_view p) { return p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ':'; }

bool keep_components(const std::vector<std::string>& split, std::vector<std::string>* parts, std::string* why) {
  for (const std::string& c : split) {
    if (c == ".") continue;
    if (c == "..") {
      *why = "\"..\" component";
      return false;
    }
    parts->push_back(c);
  }
  if (parts->empty()) {
    *why = "empty name";
    return false;
  }
  return true;
}

}  // namespace

bool has_control_char(std::string_view name) {
  for (unsigned char c : name) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  }
  return false;
}

std::string printable_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

bool make_stored_name(std::string_view dos_path, bool with_dirs, StoredName* out, std::string* why) {
  out->dir.clear();
  out->name.clear();
  std::string_view p = dos_path;
  if (starts_with_drive(p)) p.remove_prefix(2);
  // One pass, no copy of the parts: each kept component but the last goes
  // to the folder part when the next one comes.
  bool dotdot = false;
  bool any = false;
  std::string_view last;
  for_each_dos_component(p, [&](std::string_view c) {
    if (dotdot || c == ".") return;
    if (c == "..") {
      dotdot = true;
      return;
    }
    if (any && with_dirs) {
      if (!out->dir.empty()) out->dir += '\\';
      out->dir.append(last.data(), last.size());
    }
    last = c;
    any = true;
  });
  if (dotdot) {
    out->dir.clear();
    *why = "a \"..\" component cannot be stored";
    return false;
  }
  if (!any) {
    *why = "no file name";
    return false;
  }
  // What could not be extracted again is not stored.
  if (has_control_char(dos_path)) {
    out->dir.clear();
    *why = "control character in the name";
    return false;
  }
  out->name.assign(last.data(), last.size());
  if (out->dir.size() + (out->dir.empty() ? 0 : 1) + out->name.size() > kMaxStoredPathBytes) {
    *why = "name too long";
    return false;
  }
  return true;
}

namespace {

// The components of a DOS path joined by '\', each character passed
// through `put`; no copy of the parts is made.
template <class Put>
std::string joined_components(std::string_view path, Put&& put) {
  std::string out;
  out.reserve(path.size());
  for_each_dos_component(path, [&](std::string_view c) {
    if (!out.empty()) out += '\\';
    for (size_t i = 0; i < c.size();) {
      size_t n = sjis_char_len(c, i);
      put(out, c.substr(i, n));
      i += n;
    }
  });
  return out;
}

}  // namespace

std::string joined_dos_path(std::string_view path) {
  return joined_components(path, [](std::string& out, std::string_view c) { out.append(c); });
}

std::string name_key(std::string_view stored_path) {
  return joined_components(stored_path, [](std::string& out, std::string_view c) {
    if (c.size() == 1 && c[0] >= 'a' && c[0] <= 'z') {
      out.push_back(static_cast<char>(c[0] - 'a' + 'A'));
    } else {
      out.append(c);
    }
  });
}

bool check_member_path(std::string_view stored_path, std::vector<std::string>* parts, std::string* why,
                       bool* rooted) {
  parts->clear();
  *rooted = false;
  if (has_control_char(stored_path)) {
    *why = "control character in the name";
    return false;
  }
  // A drive means nothing below the target: taken off like a root, with
  // the same warning, as tar takes off a leading '/'.
  if (has_drive_prefix(stored_path)) {
    stored_path.remove_prefix(2);
    *rooted = true;
  }
  if (!stored_path.empty() && (stored_path[0] == '\\' || stored_path[0] == '/')) *rooted = true;
  return keep_components(split_dos_path(stored_path), parts, why);
}

bool check_host_path(std::string_view host_path, std::vector<std::string>* parts, std::string* why,
                     bool* rooted) {
  parts->clear();
  *rooted = false;
  if (has_control_char(host_path)) {
    *why = "control character in the name";
    return false;
  }
  // No drive here: "C:" is an ordinary Linux name, which a restore must give back.
  *rooted = !host_path.empty() && host_path[0] == '/';
  std::vector<std::string> split;
  size_t start = 0;
  for (size_t i = 0; i <= host_path.size(); ++i) {
    if (i == host_path.size() || host_path[i] == '/') {
      if (i > start) split.emplace_back(host_path.substr(start, i - start));
      start = i + 1;
    }
  }
  return keep_components(split, parts, why);
}

bool ends_with_separator(std::string_view stored_path) {
  bool last_sep = false;
  for (size_t i = 0; i < stored_path.size(); i += sjis_char_len(stored_path, i)) {
    last_sep = sjis_char_len(stored_path, i) == 1 && is_separator_at(stored_path, i);
  }
  return last_sep;
}

std::string host_component(const std::string& stored) {
  std::string probe;
  if (is_utf8_multibyte(stored) && !utf8_to_cp932(stored, &probe)) return stored;
  std::string utf8;
  if (cp932_to_utf8(stored, &utf8)) return utf8;
  return stored;
}

bool member_matches(std::string_view pattern, std::string_view stored_path) {
  std::string path = joined_dos_path(stored_path);
  std::string pat = joined_dos_path(pattern);
  if (dos_wildcard_match(pat, path)) return true;
  size_t cut = dos_last_component_start(path);
  return cut != 0 && dos_wildcard_match(pat, std::string_view(path).substr(cut));
}
