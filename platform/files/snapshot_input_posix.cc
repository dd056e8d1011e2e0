#include "platform/files/snapshot_input.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/files/beneath.h"
#include "platform/files/link_policy.h"

namespace {

std::atomic<uint64_t> bytes_read{0};

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// As many links as the kernel itself follows in one lookup.
constexpr int kMaxLinkHops = 40;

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
BeneathStatus open_parent_beneath_host(const std::string& host_path, int* dir, std::string* last) {
  bool absolute = !host_path.empty() && host_path[0] == '/';
  int start = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) return BeneathStatus::kError;
  BeneathStatus st = open_parent_beneath(start, host_path, dir, last, WayLinks::kTrusted);
  ::close(start);
  return st;
}

int64_t ns_of(const struct stat& s) {
  return static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
}

// Splits a link's target at '/', keeping ".." (a link's own business:
// it goes to the real parent of the folder reached so far).
std::vector<std::string> target_parts(const std::string& target) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= target.size()) {
    size_t j = target.find('/', i);
    if (j == std::string::npos) j = target.size();
    std::string p = target.substr(i, j - i);
    if (!p.empty() && p != ".") parts.push_back(std::move(p));
    i = j + 1;
  }
  return parts;
}

bool read_link_at(int dir, const std::string& name, std::string* target) {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlinkat(dir, name.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buf.size()) {
      target->assign(buf.data(), static_cast<size_t>(n));
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

SnapshotOpen from_beneath(BeneathStatus st) {
  switch (st) {
    case BeneathStatus::kMissing:
    case BeneathStatus::kNotFolder: return SnapshotOpen::kMissing;
    case BeneathStatus::kDenied: return SnapshotOpen::kDenied;
    case BeneathStatus::kLinkOnWay:
    case BeneathStatus::kOutside: return SnapshotOpen::kLinkOnWay;
    case BeneathStatus::kLinkAtEnd: return SnapshotOpen::kLinkRefused;
    default: return SnapshotOpen::kError;
  }
}

// Follows the link `name` in `dir` (and every link it leads to) to what it
// finally names, reached as open_host_path reaches a path: folders on the
// way of each target only through trusted links. As root, every link of
// the chain must belong to the owner of that final file; each link is
// looked at again after its target was read, so one swapped meanwhile is
// not judged in another's place.
SnapshotOpen open_through_links(int dir_fd, const std::string& first, int* fd, struct stat* target) {
  *fd = -1;
  const bool as_root = running_as_root();
  int dir = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (dir < 0) return from_errno(errno);
  std::string name = first;
  std::vector<uid_t> owners;
  SnapshotOpen result = SnapshotOpen::kError;
  for (int hops = 0;; ++hops) {
    if (hops > kMaxLinkHops) break;
    struct stat l, again;
    if (::fstatat(dir, name.c_str(), &l, AT_SYMLINK_NOFOLLOW) != 0) {
      result = from_errno(errno);
      break;
    }
    if (!S_ISLNK(l.st_mode)) {
      int f = ::openat(dir, name.c_str(), kOpenFlags | O_NOFOLLOW);
      if (f < 0) {
        // Swapped for a link since the look: refused rather than chased.
        result = errno == ELOOP ? SnapshotOpen::kLinkRefused : from_errno(errno);
        break;
      }
      if (::fstat(f, target) != 0 || target->st_dev != l.st_dev || target->st_ino != l.st_ino) {
        ::close(f);
        result = SnapshotOpen::kLinkRefused;
        break;
      }
      bool allowed = true;
      for (uid_t u : owners) allowed = allowed && link_rule_allows(as_root ? 0 : 1, u, target->st_uid);
      if (!allowed) {
        ::close(f);
        result = SnapshotOpen::kLinkRefused;
        break;
      }
      *fd = f;
      result = SnapshotOpen::kOk;
      break;
    }
    std::string to;
    if (!read_link_at(dir, name, &to)) {
      result = from_errno(errno);
      break;
    }
    if (::fstatat(dir, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_ino != l.st_ino ||
        again.st_dev != l.st_dev || again.st_uid != l.st_uid) {
      result = SnapshotOpen::kLinkRefused;
      break;
    }
    owners.push_back(l.st_uid);
    std::vector<std::string> parts = target_parts(to);
    if (parts.empty()) {
      result = SnapshotOpen::kMissing;
      break;
    }
    int base = to[0] == '/' ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (base < 0) {
      result = from_errno(errno);
      break;
    }
    // The folders of the target, one by one; ".." goes up from where the
    // walk stands.
    int next = base;
    BeneathStatus st = BeneathStatus::kOk;
    for (size_t i = 0; i + 1 < parts.size() && st == BeneathStatus::kOk; ++i) {
      int step = -1;
      if (parts[i] == "..") {
        step = ::openat(next, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (step < 0) st = BeneathStatus::kMissing;
      } else {
        st = open_beneath(next, parts[i] + "/", O_PATH | O_DIRECTORY, &step, WayLinks::kTrusted);
        // A folder of the target that is itself a link is judged as one on the way.
        if (st == BeneathStatus::kLinkAtEnd) {
          int holder = -1;
          std::string last;
          st = open_parent_beneath(next, parts[i] + "/x", &holder, &last, WayLinks::kTrusted);
          step = holder;
        }
      }
      ::close(next);
      next = step;
    }
    ::close(dir);
    dir = next;
    if (st != BeneathStatus::kOk) {
      result = st == BeneathStatus::kMissing ? SnapshotOpen::kMissing : SnapshotOpen::kLinkRefused;
      dir = -1;
      break;
    }
    name = parts.back();
  }
  if (dir >= 0) ::close(dir);
  return result;
}

}  // namespace

SnapshotOpen SnapshotInput::open(const std::string& host_path, std::unique_ptr<SnapshotInput>* out) {
  out->reset();
  bool via_link = false;
  struct stat s;
  int fd = -1;
  // Component by component: no folder on the way is reached through a link
  // another user could have put there.
  BeneathStatus st = open_host_path(host_path, kOpenFlags, &fd, WayLinks::kTrusted);
  if (st == BeneathStatus::kLinkAtEnd) {
    via_link = true;
    int dir = -1;
    std::string last;
    st = open_parent_beneath_host(host_path, &dir, &last);
    if (st != BeneathStatus::kOk) return from_beneath(st);
    SnapshotOpen how = open_through_links(dir, last, &fd, &s);
    ::close(dir);
    if (how != SnapshotOpen::kOk) return how;
  } else if (st != BeneathStatus::kOk) {
    return from_beneath(st);
  } else if (::fstat(fd, &s) != 0) {
    int e = errno;
    ::close(fd);
    return from_errno(e);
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
  int dfd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return false;
  }
  bool ok = true;
  for (;;) {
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
