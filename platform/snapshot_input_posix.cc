#include "platform/snapshot_input.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/link_policy.h"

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

int64_t ns_of(const struct stat& s) {
  return static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
}

// The link at `path` may be followed to `target`, the file held open. The
// link looked at must still lead there: one swapped in after the open
// proves nothing about it.
bool link_allowed(const std::string& path, const struct stat& target) {
  // Without root the kernel's own permission checks on the second open are enough.
  if (!running_as_root()) return true;
  struct stat l, now;
  if (::lstat(path.c_str(), &l) != 0 || !S_ISLNK(l.st_mode)) return false;
  if (::stat(path.c_str(), &now) != 0 || now.st_dev != target.st_dev || now.st_ino != target.st_ino) return false;
  return link_rule_allows(0, l.st_uid, target.st_uid);
}

}  // namespace

SnapshotOpen SnapshotInput::open(const std::string& host_path, std::unique_ptr<SnapshotInput>* out) {
  out->reset();
  bool via_link = false;
  int fd = ::open(host_path.c_str(), kOpenFlags | O_NOFOLLOW);
  // O_NOFOLLOW makes a link at the last component fail with ELOOP. A true loop of links fails
  // again below and ends as kError.
  if (fd < 0 && errno == ELOOP) {
    via_link = true;
    fd = ::open(host_path.c_str(), kOpenFlags);
  }
  if (fd < 0) return from_errno(errno);
  struct stat s;
  if (::fstat(fd, &s) != 0) {
    // Saved first, because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return from_errno(e);
  }
  if (via_link && !link_allowed(host_path, s)) {
    ::close(fd);
    return SnapshotOpen::kLinkRefused;
  }
  if (!S_ISREG(s.st_mode) && !S_ISDIR(s.st_mode)) {
    ::close(fd);
    return SnapshotOpen::kNotRegular;
  }
  // O_NONBLOCK stays: it changes nothing for regular files and folders.
  SnapshotInfo info;
  info.is_dir = S_ISDIR(s.st_mode);
  info.via_link = via_link;
  info.size = S_ISREG(s.st_mode) ? static_cast<uint64_t>(s.st_size) : 0;
  info.mtime = static_cast<int64_t>(s.st_mtime);
  info.st_mode = static_cast<uint32_t>(s.st_mode);
  out->reset(new SnapshotInput(fd, info, ns_of(s)));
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
  // A second descriptor, because closedir closes the one it was given and fd_ must stay open.
  int dfd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return false;
  }
  bool ok = true;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (!e) {
      ok = errno == 0;
      break;
    }
    std::string n = e->d_name;
    if (n != "." && n != "..") names->push_back(std::move(n));
  }
  ::closedir(d);
  std::sort(names->begin(), names->end());
  return ok;
}
