/*
 * Answers questions about host paths by turning the Host's raw calls into kinds, booleans and name
 * lists. Listing a folder opens it, hands the descriptor to the record reader, then closes it and
 * sorts the names. The file system calls other than close go through the Host passed in, so a test
 * host can make them fail.
 */
#include "platform/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>


namespace {

// One folder read fills this much; a few reads cover most folders.
constexpr size_t kFolderReadSize = 32 * 1024;

// The record getdents64 fills (the kernel's linux_dirent64).
struct FolderRecord {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

}  // namespace

HostKind host_kind(Host& host, const std::string& path) {
  struct stat st;
  if (host.stat(path.c_str(), &st) != 0) return HostKind::kNone;
  if (S_ISDIR(st.st_mode)) return HostKind::kDir;
  if (S_ISREG(st.st_mode)) return HostKind::kFile;
  return HostKind::kOther;
}

bool host_lexists(Host& host, const std::string& path) {
  struct stat st;
  return host.lstat(path.c_str(), &st) == 0;
}

bool host_executable(Host& host, const std::string& path) { return host.access(path.c_str(), X_OK) == 0; }

bool host_read_names(Host& host, int fd, std::vector<std::string>* names) {
  // One buffer per thread, aligned for the 64-bit fields of the records laid over it; names are
  // copied out before the next read overwrites it.
  alignas(8) static thread_local char buf[kFolderReadSize];
  for (;;) {
    long n = host.read_folder(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) return false;
    for (long at = 0; at < n;) {
      const FolderRecord* r = reinterpret_cast<const FolderRecord*>(buf + at);
      // The step comes before the skip of "." and "..", since the continue would otherwise revisit
      // the same record forever.
      at += r->reclen;
      if (std::strcmp(r->name, ".") == 0 || std::strcmp(r->name, "..") == 0) continue;
      names->emplace_back(r->name);
    }
  }
}

bool host_list_dir(Host& host, const std::string& path, std::vector<std::string>* names) {
  names->clear();
  int fd = host.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  host_read_names(host, fd, names);  // as readdir: an error ends the list
  ::close(fd);
  std::sort(names->begin(), names->end());
  return true;
}

std::string host_join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}
