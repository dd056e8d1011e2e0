#include "platform/host_fs.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

HostKind host_kind(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return HostKind::kNone;
  if (S_ISDIR(st.st_mode)) return HostKind::kDir;
  if (S_ISREG(st.st_mode)) return HostKind::kFile;
  return HostKind::kOther;
}

bool host_lexists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool host_executable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

bool host_list_dir(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  while (struct dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    names->push_back(std::move(n));
  }
  ::closedir(d);
  std::sort(names->begin(), names->end());
  return true;
}

bool host_chdir(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string host_getcwd() {
  std::string buf(PATH_MAX, '\0');
  if (!::getcwd(&buf[0], buf.size())) return std::string();
  buf.resize(buf.find('\0'));
  return buf;
}

std::string host_realpath(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return std::string();
  std::string s = r;
  ::free(r);
  return s;
}

std::string host_join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}
