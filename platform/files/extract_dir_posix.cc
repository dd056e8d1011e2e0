/*
 * Puts extracted files, links, fifos and folders below one opened root, walking by descriptor one
 * component at a time and refusing links on the way. enter() moves a chain of open folders to the
 * target, create() hands out a file that does not yet bear its final name, write() buffers into
 * it, and commit() sets time and mode before giving it that name in one step. make_special() works
 * the same way through a hidden name. Folder times are noted by folder_meta() and applied in
 * finish(), because adding entries to a folder changes its time.
 */
#include "platform/files/extract_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/files/link_policy.h"

namespace {

constexpr size_t kWriteBuffer = 1 << 16;
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kNewDirMode = 0777;
// Drops the setuid, setgid and sticky bits of a stored mode: 04755 becomes 0755.
constexpr uint32_t kPermissionBits = 0777;
// With O_PATH, O_NOFOLLOW alone would open a link itself; O_DIRECTORY makes that open fail
// instead.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

mode_t current_umask() {
  static const mode_t m = [] {
    // The umask can only be read by setting it, so it is swapped out and put straight back, once
    // per process.
    mode_t old = ::umask(0);
    ::umask(old);
    return old;
  }();
  return m;
}

// Asked once, of the first host: whether the system has /proc does not change.
bool proc_fd_links(Host& host) {
  static const bool yes = host.access("/proc/self/fd", X_OK) == 0;
  return yes;
}

// Gives a nameless file a name. Root can do it by descriptor alone; anyone
// else goes through /proc.
int link_nameless(Host& host, int fd, int dir, const std::string& name) {
  static std::atomic<bool> by_descriptor{running_as_root()};
  if (by_descriptor.load()) {
    if (host.linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    // A taken name is a real answer that commit() acts on, so it is returned as is. Any other
    // error turns the descriptor way off for later calls too, and this one goes on through /proc.
    if (errno == EEXIST) return -1;
    by_descriptor = false;
  }
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  // AT_SYMLINK_FOLLOW links the open file behind the /proc entry, not the entry itself.
  return host.linkat(AT_FDCWD, proc.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW);
}

constexpr int kTempAttempts = 100;

std::string hidden_name() {
  static std::atomic<unsigned long> counter{0};
  // The pid keeps processes apart and the atomic counter keeps threads apart: pid 812 gets
  // .zbx812-0, then .zbx812-1.
  return ".zbx" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Why a folder component could not be opened without following a link.
ExtractStatus classify(Host& host, int parent, const std::string& name) {
  struct stat st;
  if (host.fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return ExtractStatus::kCannotMakeDir;
  if (S_ISLNK(st.st_mode)) return ExtractStatus::kLinkInWay;
  if (!S_ISDIR(st.st_mode)) return ExtractStatus::kFileInWay;
  return ExtractStatus::kCannotMakeDir;
}

// Opens one folder below `parent`, making it when missing. -1 with *st.
int open_folder(Host& host, int parent, const std::string& name, bool make, ExtractStatus* st) {
  // Round one may find the folder missing and make it; round two opens it. A folder that is
  // missing again in round two is given up as kCannotMakeDir.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = host.openat(parent, name.c_str(), kWalkFlags, 0);
    if (fd >= 0) return fd;
    if (errno == ENOENT && make && attempt == 0) {
      // EEXIST means someone else made the name in between; the next open finds out whether it is
      // a folder.
      if (host.mkdirat(parent, name.c_str(), kNewDirMode) == 0 || errno == EEXIST) continue;
      *st = ExtractStatus::kCannotMakeDir;
      return -1;
    }
    if (errno == ENOENT) break;
    *st = classify(host, parent, name);
    return -1;
  }
  *st = ExtractStatus::kCannotMakeDir;
  return -1;
}

// False (errno set) when the time could not be set.
bool set_times_and_mode(Host& host, int fd, int64_t mtime, bool has_mode, uint32_t perms) {
  // fchmod ignores the umask, so a mode that should honour it must first pass through
  // restored_permissions().
  if (has_mode) ::fchmod(fd, static_cast<mode_t>(perms & kPermissionBits));
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  // Leaves the access time as it is.
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = static_cast<time_t>(mtime);
  ts[1].tv_nsec = 0;
  return host.futimens(fd, ts) == 0;
}

// Removes a hidden name after a failure, keeping the failure's errno.
void drop_hidden(Host& host, int dir, const std::string& temp) {
  const int saved = errno;
  host.unlinkat(dir, temp.c_str(), 0);
  errno = saved;
}

}  // namespace

uint32_t restored_permissions(uint32_t unix_mode) {
  // Asked once: the effective user does not change while a program runs.
  static const bool root = running_as_root();
  uint32_t p = unix_mode & kPermissionBits;
  // With umask 022 a stored 0100666 becomes 0644; for root it stays 0666.
  if (!root) p &= ~static_cast<uint32_t>(current_umask());
  return p;
}

std::unique_ptr<ExtractRoot> ExtractRoot::open(Host& host, const std::string& host_dir) {
  // No O_NOFOLLOW here: the root itself may be reached through a link, while the folders below it
  // may not.
  int fd = host.open(host_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  return std::unique_ptr<ExtractRoot>(new ExtractRoot(host, fd));
}

// Runs when the last shared_ptr goes, so a folder that enter() has left stays open for whoever
// still holds it.
ExtractFolder::~ExtractFolder() { ::close(fd_); }

ExtractRoot::~ExtractRoot() { close_chain_from(0); }

void ExtractRoot::close_chain_from(size_t depth) {
  while (chain_.size() > depth) chain_.pop_back();
}

bool ExtractRoot::is_current(const std::vector<std::string>& parts, size_t count) const {
  // The depth must match exactly: inside A/B, the path A is not current.
  if (chain_.size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (chain_[i].first != parts[i]) return false;
  }
  return true;
}

ExtractStatus ExtractRoot::enter(const std::vector<std::string>& parts, size_t count) {
  size_t same = 0;
  while (same < chain_.size() && same < count && chain_[same].first == parts[same]) ++same;
  close_chain_from(same);
  for (size_t i = same; i < count; ++i) {
    ExtractStatus st = ExtractStatus::kOk;
    int fd = open_folder(host_, current_fd(), parts[i], true, &st);
    // The folders opened so far stay in the chain, so a later enter() can go on from there.
    if (fd < 0) return st;
    chain_.emplace_back(parts[i], std::make_shared<ExtractFolder>(host_, fd));
  }
  return ExtractStatus::kOk;
}

std::unique_ptr<ExtractFile> ExtractRoot::create(const std::string& name, ExtractStatus* st) {
  return ExtractFolder::create(current(), name, st);
}

std::unique_ptr<ExtractFile> ExtractFolder::create(const std::shared_ptr<ExtractFolder>& folder,
                                                   const std::string& name, ExtractStatus* st) {
  int dir = folder->fd();
  Host& host = folder->host();
  std::string temp;
  int fd = -1;
#ifdef O_TMPFILE
  // A nameless file needs no clean-up, but naming it may need /proc, so it is tried only where
  // /proc is there. If the open fails, a hidden name is used instead.
  if (proc_fd_links(host)) fd = host.openat(dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, kNewFileMode);
#endif
  if (fd < 0) {
    // An empty temp marks a nameless file; commit() and the destructor both go by that.
    temp = hidden_name();
    fd = host.openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
  }
  if (fd < 0) {
    *st = ExtractStatus::kCannotCreate;
    return nullptr;
  }
  *st = ExtractStatus::kOk;
  return std::unique_ptr<ExtractFile>(new ExtractFile(folder, fd, name, temp));
}

ExtractStatus ExtractRoot::make_special(const std::string& name, const std::string& target, int64_t mtime,
                                       uint32_t perms) {
  const int dir = current_fd();
  // Made under a hidden name, then put in place in one step, as a file is.
  std::string temp;
  int rc = -1;
  // Only a clash of names is tried again, each time with a fresh name.
  for (int i = 0; i < kTempAttempts && rc != 0; ++i) {
    temp = hidden_name();
    // An empty target asks for a fifo, any other for a link.
    rc = target.empty() ? host_.mkfifoat(dir, temp.c_str(), perms) : host_.symlinkat(target.c_str(), dir, temp.c_str());
    if (rc != 0 && errno != EEXIST) return ExtractStatus::kCannotCreate;
  }
  if (rc != 0) return ExtractStatus::kCannotCreate;
  // mkfifoat went through the umask; root gets the stored bits as they are.
  if (target.empty()) host_.fchmodat(dir, temp.c_str(), perms, 0);
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(mtime);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  // A wrong time is a wrong copy; only a host that keeps no times on links
  // at all is let be.
  if (host_.utimensat(dir, temp.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0 &&
      !(errno == EOPNOTSUPP && !target.empty())) {
    drop_hidden(host_, dir, temp);
    return ExtractStatus::kCannotCreate;
  }
  struct stat there;
  // Finds a folder before the rename; one that appears after this look is caught by the rename's
  // errno.
  if (host_.fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode)) {
    host_.unlinkat(dir, temp.c_str(), 0);
    return ExtractStatus::kDirInWay;
  }
  if (host_.renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    const bool dir_there = errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST;
    drop_hidden(host_, dir, temp);
    return dir_there ? ExtractStatus::kDirInWay : ExtractStatus::kCannotCreate;
  }
  return ExtractStatus::kOk;
}

void ExtractRoot::folder_meta(const std::vector<std::string>& parts, int64_t mtime, bool has_mode, uint32_t perms) {
  folders_.push_back({parts, mtime, has_mode, perms});
}

void ExtractRoot::finish() {
  close_chain_from(0);
  // Deepest first, so SUB/DEEP is done before SUB: a mode that shuts SUB cannot then bar the way
  // to DEEP. Equal depths keep their order, so of two entries for one folder the later wins.
  std::stable_sort(folders_.begin(), folders_.end(),
                   [](const FolderMeta& a, const FolderMeta& b) { return a.parts.size() > b.parts.size(); });
  for (const FolderMeta& f : folders_) {
    // A copy, because the walk closes each descriptor it leaves and the root's own must stay open.
    int fd = ::dup(root_->fd());
    bool ok = fd >= 0;
    for (size_t i = 0; ok && i < f.parts.size(); ++i) {
      // The last folder is opened for reading, as futimens and fchmod do not work on an O_PATH
      // descriptor.
      const bool last = i + 1 == f.parts.size();
      int next = host_.openat(fd, f.parts[i].c_str(),
                              last ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC : kWalkFlags, 0);
      ::close(fd);
      fd = next;
      ok = fd >= 0;
    }
    if (!ok) continue;
    if (!f.parts.empty()) set_times_and_mode(host_, fd, f.mtime, f.has_mode, f.perms);
    ::close(fd);
  }
  folders_.clear();
}

// Without a successful commit() a nameless file vanishes on close and a hidden one is unlinked.
// After success fd_ is -1 and temp_ is empty, so nothing is left to do.
ExtractFile::~ExtractFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) drop_hidden(dir_->host(), dir_fd_, temp_);
}

bool ExtractFile::flush() {
  // One failed write sticks: later calls write nothing and return false, so commit() cannot name a
  // file with a gap.
  if (!failed_ && !buf_.empty() && !dir_->host().write(fd_, buf_.data(), buf_.size(), Host::kAtPosition))
    failed_ = true;
  buf_.clear();
  return !failed_;
}

bool ExtractFile::write(const uint8_t* data, size_t n) {
  if (failed_) return false;
  // With 60000 bytes held, 10000 more would pass 65536: the 60000 are written and the 10000 kept.
  // A piece of 65536 or more would go out at once after them.
  if (buf_.size() + n > kWriteBuffer) {
    if (!flush()) return false;
    if (n >= kWriteBuffer) {
      buf_.assign(data, data + n);
      return flush();
    }
  }
  buf_.insert(buf_.end(), data, data + n);
  return true;
}

ExtractStatus ExtractFile::commit(int64_t mtime, bool has_mode, uint32_t perms) {
  // The last bytes go out before the time is set, since writing would change it again.
  if (!flush()) return ExtractStatus::kCannotWrite;
  Host& host = dir_->host();
  // A file whose time is wrong is no copy of the member: it keeps no name.
  if (!set_times_and_mode(host, fd_, mtime, has_mode, perms)) return ExtractStatus::kCannotWrite;
  if (temp_.empty()) {
    // linkat never replaces a name, so this succeeds only when the name is free.
    if (link_nameless(host, fd_, dir_fd_, name_) == 0) {
      ::close(fd_);
      fd_ = -1;
      return ExtractStatus::kOk;
    }
    if (errno != EEXIST) return ExtractStatus::kCannotWrite;
    // Something holds the name: link beside it, then replace it in one step.
    std::string temp = hidden_name();
    if (link_nameless(host, fd_, dir_fd_, temp) != 0) {
      return ExtractStatus::kCannotWrite;
    }
    // From here the destructor removes the hidden name if the rename fails.
    temp_ = temp;
  }
  ::close(fd_);
  fd_ = -1;
  if (host.renameat(dir_fd_, temp_.c_str(), dir_fd_, name_.c_str()) != 0) {
    ExtractStatus st = (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) ? ExtractStatus::kDirInWay
                                                                                  : ExtractStatus::kCannotWrite;
    return st;  // the destructor removes the hidden name
  }
  temp_.clear();
  return ExtractStatus::kOk;
}
