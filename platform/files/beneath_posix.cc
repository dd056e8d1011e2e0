#include "platform/files/beneath.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace {

constexpr int kFolderStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// As many links as the kernel itself follows in one lookup.
constexpr int kMaxLinkHops = 40;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

// openat2's argument, declared here so that older headers still build.
struct OpenHow {
  uint64_t flags;
  uint64_t mode;
  uint64_t resolve;
};
constexpr uint64_t kResolveNoMagiclinks = 0x02;
constexpr uint64_t kResolveNoSymlinks = 0x04;
constexpr uint64_t kResolveBeneath = 0x08;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

BeneathStatus from_errno(int e) {
  switch (e) {
    case ENOENT: return BeneathStatus::kMissing;
    case EACCES:
    case EPERM: return BeneathStatus::kDenied;
    case ENOTDIR: return BeneathStatus::kNotFolder;
    default: return BeneathStatus::kError;
  }
}

// Splits at '/', leaving out empty and "." parts. False on "..".
bool split(std::string_view rel, std::vector<std::string>* parts) {
  parts->clear();
  size_t i = 0;
  while (i <= rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string_view::npos) j = rel.size();
    std::string_view p = rel.substr(i, j - i);
    if (p == "..") return false;
    if (!p.empty() && p != ".") parts->emplace_back(p);
    i = j + 1;
  }
  return true;
}

bool trusted_owner(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// A link that only root or the running user can have put there.
bool trusted_link(int dir, const struct stat& link) {
  struct stat d;
  if (::fstat(dir, &d) != 0) return false;
  return trusted_owner(link.st_uid) && trusted_owner(d.st_uid) && (d.st_mode & kOthersWrite) == 0;
}

// Why `name` in `dir` could not be opened as a folder without following a
// link. `err` is the open's errno.
BeneathStatus classify(Host& host, int dir, const std::string& name, int err, struct stat* st) {
  if (host.fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) return from_errno(errno);
  if (S_ISLNK(st->st_mode)) return BeneathStatus::kLinkOnWay;
  if (!S_ISDIR(st->st_mode)) return BeneathStatus::kNotFolder;
  return from_errno(err);
}

// Opens the folders `parts` below `start_fd`, one at a time. *out is an O_PATH
// descriptor of the last one (of a copy of the start when there are none).
BeneathStatus walk_folders(Host& host, int start_fd, const std::vector<std::string>& parts, size_t count, WayLinks links,
                           int* out) {
  *out = -1;
  Fd cur(::fcntl(start_fd, F_DUPFD_CLOEXEC, 0));
  if (cur.get() < 0) return from_errno(errno);
  std::deque<std::string> todo(parts.begin(), parts.begin() + count);
  int hops = 0;
  while (!todo.empty()) {
    std::string name = std::move(todo.front());
    todo.pop_front();
    int fd = host.openat(cur.get(), name.c_str(), kFolderStep, 0);
    if (fd >= 0) {
      cur.reset(fd);
      continue;
    }
    int err = errno;
    if (err != ENOTDIR && err != ELOOP) return from_errno(err);
    struct stat st;
    BeneathStatus why = classify(host, cur.get(), name, err, &st);
    if (why != BeneathStatus::kLinkOnWay || links == WayLinks::kRefuse) return why;
    std::string target;
    if (!trusted_link(cur.get(), st) || ++hops > kMaxLinkHops) return BeneathStatus::kLinkOnWay;
    if (!read_link_at(host, cur.get(), name, &target)) return from_errno(errno);
    // The target's parts come next; ".." in a trusted link's target is the
    // link's own business and goes to the real parent folder.
    std::deque<std::string> next;
    size_t i = 0;
    while (i <= target.size()) {
      size_t j = target.find('/', i);
      if (j == std::string::npos) j = target.size();
      std::string p = target.substr(i, j - i);
      if (!p.empty() && p != ".") next.push_back(std::move(p));
      i = j + 1;
    }
    todo.insert(todo.begin(), next.begin(), next.end());
    if (!target.empty() && target[0] == '/') {
      cur.reset(host.open("/", kFolderStep, 0));
      if (cur.get() < 0) return from_errno(errno);
    }
  }
  *out = cur.release();
  return BeneathStatus::kOk;
}

// One openat2 call for the whole path; kError with errno ENOSYS when the
// kernel cannot, and the errno of the call in *err otherwise.
int try_openat2(Host& host, int start_fd, const std::string& rel, int flags, unsigned mode, int* err) {
  OpenHow how = {};
  how.flags = static_cast<uint64_t>(static_cast<unsigned>(flags));
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = kResolveNoSymlinks | kResolveBeneath | kResolveNoMagiclinks;
  int fd = host.openat2(start_fd, rel.c_str(), &how, sizeof how);
  *err = fd < 0 ? errno : 0;
  return fd;
}

}  // namespace

int open_start_folder(Host& host, const std::string& host_dir) {
  return host.open(host_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
}

BeneathStatus open_parent_beneath(Host& host, int start_fd, std::string_view rel, int* dir_fd, std::string* last,
                                  WayLinks links) {
  *dir_fd = -1;
  std::vector<std::string> parts;
  if (!split(rel, &parts)) return BeneathStatus::kOutside;
  if (parts.empty()) {
    *last = ".";
    return walk_folders(host, start_fd, parts, 0, links, dir_fd);
  }
  *last = parts.back();
  return walk_folders(host, start_fd, parts, parts.size() - 1, links, dir_fd);
}

BeneathStatus open_beneath(Host& host, int start_fd, std::string_view rel, int flags, int* fd, WayLinks links,
                           unsigned mode) {
  *fd = -1;
  flags |= O_NOFOLLOW | O_CLOEXEC;
  std::vector<std::string> parts;
  if (!split(rel, &parts)) return BeneathStatus::kOutside;
  // One call when no link is on the way, trusted or not: the walk below
  // costs a few calls per folder, which a backup of many small files feels.
  {
    std::string joined;
    for (const std::string& p : parts) joined += (joined.empty() ? "" : "/") + p;
    if (joined.empty()) joined = ".";
    int err = 0;
    int f = try_openat2(host, start_fd, joined, flags, mode, &err);
    if (f >= 0) {
      *fd = f;
      return BeneathStatus::kOk;
    }
    // A plain answer is final: resolution stops at the first link, so no
    // link came before the component it names. A link somewhere (ELOOP,
    // perhaps one a trusted walk may follow), or a kernel or filter that
    // will not do it (EPERM from a seccomp filter, EINVAL, EAGAIN after a
    // rename), is sorted out by the walk below.
    if (err == ENOENT || err == EACCES || err == EEXIST || err == EISDIR || err == ENOSPC || err == EROFS) {
      errno = err;
      return from_errno(err);
    }
  }
  Fd dir;
  int dfd = -1;
  std::string last;
  BeneathStatus st = parts.empty() ? walk_folders(host, start_fd, parts, 0, links, &dfd)
                                   : walk_folders(host, start_fd, parts, parts.size() - 1, links, &dfd);
  if (st != BeneathStatus::kOk) return st;
  dir.reset(dfd);
  last = parts.empty() ? "." : parts.back();
  int f = host.openat(dir.get(), last.c_str(), flags, static_cast<mode_t>(mode));
  if (f >= 0) {
    *fd = f;
    return BeneathStatus::kOk;
  }
  int err = errno;
  if (err == ELOOP || err == ENOTDIR) {
    struct stat s;
    if (host.fstatat(dir.get(), last.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(s.st_mode)) {
      return BeneathStatus::kLinkAtEnd;
    }
  }
  errno = err;
  return from_errno(err);
}

bool read_link_at(Host& host, int dir, const std::string& name, std::string* target) {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = host.readlinkat(dir, name.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buf.size()) {
      target->assign(buf.data(), static_cast<size_t>(n));
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

BeneathStatus lstat_beneath(Host& host, int start_fd, std::string_view rel, struct stat* st, WayLinks links) {
  int dfd = -1;
  std::string last;
  BeneathStatus s = open_parent_beneath(host, start_fd, rel, &dfd, &last, links);
  if (s != BeneathStatus::kOk) return s;
  Fd dir(dfd);
  int flags = last == "." ? AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW : AT_SYMLINK_NOFOLLOW;
  if (host.fstatat(dir.get(), last == "." ? "" : last.c_str(), st, flags) != 0) return from_errno(errno);
  return BeneathStatus::kOk;
}

BeneathStatus open_host_path(Host& host, const std::string& host_path, int flags, int* fd, WayLinks links, unsigned mode) {
  *fd = -1;
  bool absolute = !host_path.empty() && host_path[0] == '/';
  Fd start(host.open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  if (start.get() < 0) return from_errno(errno);
  return open_beneath(host, start.get(), host_path, flags, fd, links, mode);
}

const char* beneath_status_text(BeneathStatus st) {
  switch (st) {
    case BeneathStatus::kOk: return "opened";
    case BeneathStatus::kLinkOnWay: return "a folder on the path is a symbolic link";
    case BeneathStatus::kLinkAtEnd: return "it is a symbolic link";
    case BeneathStatus::kMissing: return "no such file or folder";
    case BeneathStatus::kDenied: return "permission denied";
    case BeneathStatus::kNotFolder: return "a part of the path is no folder";
    case BeneathStatus::kOutside: return "the path leads out of its folder";
    case BeneathStatus::kError: break;
  }
  return "cannot be opened";
}

