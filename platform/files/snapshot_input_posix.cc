#include "platform/files/snapshot_input.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/files/beneath.h"
#include "platform/host_fs.h"

namespace {

std::atomic<uint64_t> bytes_read{0};

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
SnapshotOpen from_errno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return SnapshotOpen::kMissing;
    case EACCES:
    case EPERM: return SnapshotOpen::kDenied;
    default: return SnapshotOpen::kError;
  }
}

// The folder holding a host path's last component, reached as
// open_host_path reaches it.
BeneathStatus open_parent_beneath_host(Host& host, const std::string& host_path, int* dir, std::string* last) {
  bool absolute = !host_path.empty() && host_path[0] == '/';
  int start = host.open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (start < 0) return BeneathStatus::kError;
  BeneathStatus st = open_parent_beneath(host, start, host_path, dir, last, WayLinks::kTrusted);
  ::close(start);
  return st;
}

int64_t ns_of(const struct stat& s) {
  return static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
}

SnapshotOpen from_beneath(BeneathStatus st) {
  switch (st) {
    case BeneathStatus::kMissing:
    case BeneathStatus::kNotFolder: return SnapshotOpen::kMissing;
    case BeneathStatus::kDenied: return SnapshotOpen::kDenied;
    case BeneathStatus::kLinkOnWay:
    case BeneathStatus::kOutside: return SnapshotOpen::kLinkOnWay;
    default: return SnapshotOpen::kError;
  }
}

// The last component as it stands when it is no file to read: a link
// (its target), a socket, a device. *s gets its lstat.
SnapshotOpen look_at_entry(Host& host, const std::string& host_path, struct stat* s, std::string* target) {
  int dir = -1;
  std::string last;
  BeneathStatus st = open_parent_beneath_host(host, host_path, &dir, &last);
  if (st != BeneathStatus::kOk) return from_beneath(st);
  SnapshotOpen how = SnapshotOpen::kOk;
  if (host.fstatat(dir, last.c_str(), s, AT_SYMLINK_NOFOLLOW) != 0) {
    how = from_errno(errno);
  } else if (S_ISLNK(s->st_mode)) {
    struct stat again;
    // A link swapped for another while its target was read is not judged
    // by the first one's metadata.
    if (!read_link_at(host, dir, last, target)) how = from_errno(errno);
    else if (host.fstatat(dir, last.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_ino != s->st_ino ||
             again.st_dev != s->st_dev || !S_ISLNK(again.st_mode)) how = SnapshotOpen::kMissing;
  } else if (S_ISSOCK(s->st_mode)) {
    how = SnapshotOpen::kSocket;
  } else if (!S_ISREG(s->st_mode) && !S_ISDIR(s->st_mode) && !S_ISFIFO(s->st_mode)) {
    how = SnapshotOpen::kNotRegular;
  } else {
    how = SnapshotOpen::kError;  // a file or folder that could not be opened
  }
  ::close(dir);
  return how;
}

}  // namespace

SnapshotOpen SnapshotInput::open(Host& host, const std::string& host_path, std::unique_ptr<SnapshotInput>* out) {
  out->reset();
  struct stat s;
  int fd = -1;
  SnapshotInfo info;
  // Component by component: no folder on the way is reached through a link
  // another user could have put there.
  BeneathStatus st = open_host_path(host, host_path, kOpenFlags, &fd, WayLinks::kTrusted);
  if (st == BeneathStatus::kLinkAtEnd || (st == BeneathStatus::kError && errno == ENXIO)) {
    // ENXIO: a socket cannot be opened at all.
    SnapshotOpen how = look_at_entry(host, host_path, &s, &info.link_target);
    if (how != SnapshotOpen::kOk) return how;
    if (!S_ISLNK(s.st_mode)) return SnapshotOpen::kError;
    info.is_link = true;
  } else if (st != BeneathStatus::kOk) {
    return from_beneath(st);
  } else if (::fstat(fd, &s) != 0) {
    int e = errno;
    ::close(fd);
    return from_errno(e);
  }
  if (!info.is_link && !S_ISREG(s.st_mode) && !S_ISDIR(s.st_mode) && !S_ISFIFO(s.st_mode)) {
    ::close(fd);
    return S_ISSOCK(s.st_mode) ? SnapshotOpen::kSocket : SnapshotOpen::kNotRegular;
  }
  // O_NONBLOCK stays: it changes nothing for regular files and folders,
  // and a FIFO is never read.
  info.is_dir = S_ISDIR(s.st_mode);
  info.is_fifo = S_ISFIFO(s.st_mode);
  info.size = S_ISREG(s.st_mode) ? static_cast<uint64_t>(s.st_size) : 0;
  info.mtime = static_cast<int64_t>(s.st_mtime);
  info.st_mode = static_cast<uint32_t>(s.st_mode);
  out->reset(new SnapshotInput(host, fd, info, ns_of(s)));
  return SnapshotOpen::kOk;
}

uint64_t snapshot_bytes_read() { return bytes_read.load(std::memory_order_relaxed); }

SnapshotInput::~SnapshotInput() { ::close(fd_); }

long SnapshotInput::read(uint8_t* buf, size_t n) {
  uint64_t left = info_.size - pos_;
  if (n > left) n = static_cast<size_t>(left);
  if (n == 0) return 0;
  for (;;) {
    ssize_t r = ::read(fd_, buf, n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) short_ = true;
    pos_ += static_cast<uint64_t>(r);
    bytes_read.fetch_add(static_cast<uint64_t>(r), std::memory_order_relaxed);
    return static_cast<long>(r);
  }
}

bool SnapshotInput::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
  bytes_read.fetch_sub(pos_, std::memory_order_relaxed);
  pos_ = 0;
  short_ = false;
  return true;
}

bool SnapshotInput::changed() {
  if (short_) return true;
  struct stat s;
  if (::fstat(fd_, &s) != 0) return true;
  return static_cast<uint64_t>(s.st_size) != info_.size || ns_of(s) != mtime_ns_;
}

bool SnapshotInput::list(std::vector<std::string>* names) {
  names->clear();
  if (!info_.is_dir) return false;
  int dfd = host_.openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dfd < 0) return false;
  bool ok = host_read_names(host_, dfd, names);
  ::close(dfd);
  std::sort(names->begin(), names->end());
  return ok;
}
