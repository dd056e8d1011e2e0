#include "platform/dosview/env.h"

#include "platform/dosview/drives.h"

namespace {

// A value in host form: an absolute host path.
bool is_host_path(const std::string& v) { return !v.empty() && v[0] == '/'; }

// An absolute host path in DOS form, keeping a trailing separator (a work
// directory "/tmp/" stays "C:\tmp\"). False when no drive holds it.
bool path_to_dos(const std::string& host, std::string* dos) {
  if (!host_to_dos(host, dos)) return false;
  if (host.size() > 1 && host.back() == '/' && dos->back() != '\\') dos->push_back('\\');
  return true;
}

// A host PATH: ':'-separated, no ';' or '\', at least one absolute entry.
bool is_host_search_path(const std::string& v) {
  if (v.find(';') != std::string::npos || v.find('\\') != std::string::npos) return false;
  // "C:/BIN" is one DOS directory written with a slash.
  bool letter = (v[0] >= 'A' && v[0] <= 'Z') || (v[0] >= 'a' && v[0] <= 'z');
  if (v.size() >= 3 && letter && v[1] == ':' && v[2] == '/') return false;
  return v[0] == '/' || v.find(":/") != std::string::npos;
}

std::string search_path_to_dos(const std::string& v) {
  std::string out;
  size_t i = 0;
  while (i <= v.size()) {
    size_t j = v.find(':', i);
    if (j == std::string::npos) j = v.size();
    std::string entry = v.substr(i, j - i);
    i = j + 1;
    std::string dos;
    // Relative entries and entries outside every drive mean nothing on the
    // DOS side.
    if (!is_host_path(entry) || !path_to_dos(entry, &dos)) continue;
    if (dos.find(';') != std::string::npos) continue;  // would split in two
    if (!out.empty()) out.push_back(';');
    out += dos;
  }
  return out;
}

// A value as the DOS side sees it.
std::optional<std::string> dos_form(const char* name, std::optional<std::string> v) {
  if (!v || v->empty()) return v;
  if (std::string(name) == "PATH") {
    if (is_host_search_path(*v)) return search_path_to_dos(*v);
    return v;
  }
  std::string dos;
  if (is_host_path(*v) && path_to_dos(*v, &dos)) return dos;
  return v;
}

}  // namespace

std::optional<std::string> env_get(Host& host, const char* name) { return dos_form(name, host.env_get(name)); }

std::vector<std::string> env_path_dirs(Host& host) {
  std::vector<std::string> dirs;
  std::optional<std::string> v = env_get(host, "PATH");
  if (!v) return dirs;
  size_t i = 0;
  while (i <= v->size()) {
    size_t j = v->find(';', i);
    if (j == std::string::npos) j = v->size();
    if (j > i) dirs.push_back(v->substr(i, j - i));
    i = j + 1;
  }
  return dirs;
}
