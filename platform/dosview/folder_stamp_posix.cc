/*
 * Builds a folder's stamp from stat, which follows links, so a link to a folder gets its target's
 * stamp. Times become nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
 */
#include "platform/dosview/folder_stamp.h"

#include <sys/stat.h>
#include <time.h>

#include "platform/dosview/view_host.h"

namespace {

int64_t ns_of(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

bool folder_stamp(const std::string& host_path, FolderStamp* out) {
  struct stat s;
  if (view_host().stat(host_path.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) return false;
  out->device = static_cast<uint64_t>(s.st_dev);
  out->inode = static_cast<uint64_t>(s.st_ino);
  out->mtime_ns = ns_of(s.st_mtim);
  out->ctime_ns = ns_of(s.st_ctim);
  return true;
}

int64_t folder_stamp_now_ns() {
  struct timespec t;
  ::clock_gettime(CLOCK_REALTIME, &t);
  return ns_of(t);
}
