// One file though long: the reader, the writer and the stat calls share the descriptor helpers.
#include "platform/files/binary_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>


namespace {

// 262144 bytes. Smaller writes gather up to this size; a single write this large skips the buffer.
constexpr size_t kWriteBuffer = 1 << 18;
// Written bytes gathered before their write-back is started. The commit of
// an archive syncs it; left to then, the sync of a large archive was the
// last tenth of a run, on one thread.
constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;
// How many names are tried, when creating or linking a temporary file, before giving up.
constexpr int kTempAttempts = 100;

// The file type goes into the flags; mode keeps the low twelve bits, so setuid, setgid and sticky
// survive beside the permissions.
void fill_stat(const struct stat& s, HostStat* st) {
  st->exists = true;
  st->is_dir = S_ISDIR(s.st_mode);
  st->is_symlink = S_ISLNK(s.st_mode);
  st->is_regular = S_ISREG(s.st_mode);
  st->is_fifo = S_ISFIFO(s.st_mode);
  st->is_socket = S_ISSOCK(s.st_mode);
  st->size = static_cast<uint64_t>(s.st_size);
  st->mtime = static_cast<int64_t>(s.st_mtime);
  st->mode = static_cast<uint32_t>(s.st_mode & 07777);
  st->uid = static_cast<uint32_t>(s.st_uid);
}

// Works on the text alone: "a/b" gives "a", "/x" gives "/", and a bare "x" gives ".".
std::string parent_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Shared by all writers of the process and atomic, so two threads cannot draw the same number; the
// process id in the name keeps processes apart.
std::atomic<unsigned> g_temp_counter{0};

}  // namespace

bool host_stat(Host& host, const std::string& path, HostStat* st) {
  *st = HostStat();
  struct stat s;
  if (host.stat(path.c_str(), &s) != 0) return false;
  fill_stat(s, st);
  return true;
}

bool host_lstat(Host& host, const std::string& path, HostStat* st) {
  *st = HostStat();
  struct stat s;
  if (host.lstat(path.c_str(), &s) != 0) return false;
  fill_stat(s, st);
  return true;
}

// O_PATH needs no read permission on the folder and is enough as a base for fstatat. A failed open
// leaves fd_ negative, which lstat and the destructor check.
HostFolder::HostFolder(Host& host, const std::string& path)
    : host_(host), fd_(host.open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0)) {}

HostFolder::~HostFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool HostFolder::lstat(const std::string& name, HostStat* st) const {
  *st = HostStat();
  struct stat s;
  if (fd_ < 0 || host_.fstatat(fd_, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return false;
  fill_stat(s, st);
  return true;
}

std::unique_ptr<BinaryReader> BinaryReader::open(Host& host, const std::string& host_path) {
  int fd = host.open(host_path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat s;
  // Asks the descriptor, not the path, so the answer describes the very file that was opened even
  // if the name has changed since.
  if (::fstat(fd, &s) != 0 || S_ISDIR(s.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // For a pipe or device the size is reported as 0, so a size of 0 does not prove that there is
  // nothing to read.
  uint64_t size = S_ISREG(s.st_mode) ? static_cast<uint64_t>(s.st_size) : 0;
  return std::unique_ptr<BinaryReader>(new BinaryReader(fd, size));
}

BinaryReader::~BinaryReader() { ::close(fd_); }

long BinaryReader::read(uint8_t* buf, size_t n) {
  for (;;) {
    ssize_t r = ::read(fd_, buf, n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    pos_ += static_cast<uint64_t>(r);
    return static_cast<long>(r);
  }
}

// Loops because a single read may return less than asked, as a pipe does. On an error the count is
// lost, though pos_ has already moved past the bytes that did arrive.
long BinaryReader::read_full(uint8_t* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    long r = read(buf + got, n - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

bool BinaryReader::seek(uint64_t offset) {
  // Fails on a pipe, and pos_ then stays where it was.
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  pos_ = offset;
  return true;
}

namespace {
// A name for a temporary file in `dir`: short, so that a target name near
// the host's length limit still works.
std::string temp_name(const std::string& dir) {
  // With process id 812 and counter 3 the name is ".lha812-3.tmp" inside dir.
  unsigned n = g_temp_counter.fetch_add(1);
  return dir + "/.lha" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
}
}  // namespace

std::unique_ptr<BinaryWriter> BinaryWriter::create_beside(Host& host, const std::string& target_host_path, bool unnamed) {
  std::string dir = parent_of(target_host_path);
#ifdef O_TMPFILE
  // commit can name such a file only through /proc/self/fd, so without that folder a named file is
  // used from the start. A failed O_TMPFILE open also falls through to the loop below.
  if (unnamed && host.access("/proc/self/fd", X_OK) == 0) {
    int fd = host.open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0644);
    if (fd >= 0) {
      std::unique_ptr<BinaryWriter> w(new BinaryWriter(host, fd, "", target_host_path));
      w->unnamed_ = true;
      return w;
    }
  }
#else
  (void)unnamed;
#endif
  for (int i = 0; i < kTempAttempts; ++i) {
    std::string temp = temp_name(dir);
    int fd = host.open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return std::unique_ptr<BinaryWriter>(new BinaryWriter(host, fd, temp, target_host_path));
    // Only a taken name is worth another try; any other error would meet the next name too.
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

std::unique_ptr<BinaryWriter> BinaryWriter::create_replacing(Host& host, const std::string& target_host_path,
                                                            const std::string& scratch_path, uint32_t mode) {
  int fd = -1;
  bool unnamed = false;
#ifdef O_TMPFILE
  if (host.access("/proc/self/fd", X_OK) == 0) {
    fd = host.open(parent_of(target_host_path).c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    unnamed = fd >= 0;
  }
#endif
  if (fd < 0) {
    // Only the caller uses this name, so whatever is there was left by a killed run.
    if (host.unlink(scratch_path.c_str()) != 0 && errno != ENOENT) return nullptr;
    // Private until set_mode below puts the wanted bits in place; fchmod, unlike open, is not
    // subject to the umask.
    fd = host.open(scratch_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
  }
  std::unique_ptr<BinaryWriter> w(new BinaryWriter(host, fd, unnamed ? "" : scratch_path, target_host_path));
  w->unnamed_ = unnamed;
  w->fixed_scratch_ = scratch_path;
  w->early_write_back_ = true;
  // Returning here destroys w, which closes the file and removes the scratch name if it has one.
  if (!w->set_mode(mode)) return nullptr;
  return w;
}

std::unique_ptr<BinaryWriter> BinaryWriter::create_scratch(Host& host, const std::string& host_dir) {
#ifdef O_TMPFILE
  int fd = host.open(host_dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // Empty temp and target paths mark a scratch file: is_scratch() is true, and commit refuses it
    // because unnamed_ stays false.
    std::unique_ptr<BinaryWriter> w(new BinaryWriter(host, fd, "", ""));
    w->scratch_folder_ = host_dir;
    return w;
  }
#endif
  for (int i = 0; i < kTempAttempts; ++i) {
    unsigned n = g_temp_counter.fetch_add(1);
    std::string temp = host_dir + "/.scratch." + std::to_string(::getpid()) + "-" + std::to_string(n);
    int fd = host.open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The open descriptor keeps the file alive without its name, and the space is freed on
      // close.
      host.unlink(temp.c_str());
      std::unique_ptr<BinaryWriter> w(new BinaryWriter(host, fd, "", ""));
      w->scratch_folder_ = host_dir;
      return w;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// After a commit fd_ is -1 and temp_path_ is empty, so this leaves the finished target alone.
BinaryWriter::~BinaryWriter() { discard(); }

// Keeps the first reason, since later failures are often just its consequences. EIO stands in when
// errno is 0, so a noted failure never reads as "none".
void BinaryWriter::note_error() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

// failed_ is never reset: every later write or flush returns false, and so commit cannot put a
// damaged file in place.
bool BinaryWriter::fail() {
  note_error();
  failed_ = true;
  return false;
}

bool BinaryWriter::out_of_room() const { return error_ == ENOSPC || error_ == EDQUOT || error_ == EFBIG; }

// With nothing started yet, reaching 8 MiB sends bytes 0 to 8 MiB on their way, and the next start
// waits until 16 MiB. Bytes changed again below written_back_ are left to the sync in commit.
void BinaryWriter::write_back(uint64_t upto) {
  if (!early_write_back_ || upto < written_back_ + kWriteBackStep) return;
#if defined(SYNC_FILE_RANGE_WRITE)
  // Only a start: failures surface in the sync at commit.
  ::sync_file_range(fd_, static_cast<off_t>(written_back_), static_cast<off_t>(upto - written_back_),
                    SYNC_FILE_RANGE_WRITE);
#endif
  written_back_ = upto;
}

// Writes the buffer at its own file offset. The buffer is emptied even on failure; failed_ then
// keeps the gap from going unnoticed.
bool BinaryWriter::flush() {
  if (buf_.empty()) return !failed_;
  if (!failed_ && !host_.write(fd_, buf_.data(), buf_.size(), static_cast<int64_t>(buf_start_))) fail();
  if (!failed_) write_back(buf_start_ + buf_.size());
  buf_.clear();
  return !failed_;
}

bool BinaryWriter::write(const uint8_t* data, size_t n) {
  if (failed_ || fd_ < 0) return false;
  // rewind_to may have moved pos_ since the buffer was last in use.
  if (buf_.empty()) buf_start_ = pos_;
  // With 200000 bytes held and 100000 more coming, the sum passes 262144: the 200000 go out first
  // and the new bytes start a fresh buffer at pos_.
  if (buf_.size() + n > kWriteBuffer) {
    if (!flush()) return false;
    buf_start_ = pos_;
    if (n >= kWriteBuffer) {
      if (!host_.write(fd_, data, n, static_cast<int64_t>(pos_))) return fail();
      pos_ += n;
      end_ = std::max(end_, pos_);
      write_back(pos_);
      return true;
    }
  }
  buf_.insert(buf_.end(), data, data + n);
  pos_ += n;
  end_ = std::max(end_, pos_);
  return true;
}

bool BinaryWriter::write_at(uint64_t offset, const uint8_t* data, size_t n) {
  // Buffered bytes go out first; flushed later, they could overwrite the patch made here.
  if (!flush() || fd_ < 0) return false;
  if (!host_.write(fd_, data, n, static_cast<int64_t>(offset))) return fail();
  end_ = std::max(end_, offset + n);
  return true;
}

bool BinaryWriter::rewind_to(uint64_t offset) {
  // The buffer must be empty before pos_ moves, because its bytes are taken to end at pos_. end_
  // stays: after 1000 bytes and a rewind to 400 it is still 1000, which tells commit to cut.
  if (!flush()) return false;
  pos_ = offset;
  return true;
}

long BinaryWriter::read_at(uint64_t offset, uint8_t* buf, size_t n) {
  // Flushed first, so that bytes still in the buffer can be read back too. The count may be less
  // than n, and is 0 past the end.
  if (!flush() || fd_ < 0) return -1;
  for (;;) {
    ssize_t r = ::pread(fd_, buf, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    return r < 0 ? -1 : static_cast<long>(r);
  }
}

bool BinaryWriter::truncate_here() {
  if (!flush() || fd_ < 0) return false;
  if (::ftruncate(fd_, static_cast<off_t>(pos_)) != 0) return fail();
  end_ = pos_;
  return true;
}

bool BinaryWriter::set_mtime(int64_t unix_seconds) {
  if (fd_ < 0) return false;
  // Only remembered here, as every later write would change the file's time again.
  has_mtime_ = true;
  mtime_ = unix_seconds;
  return true;
}

bool BinaryWriter::set_mode(uint32_t mode) {
  return fd_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(mode & 07777)) == 0;
}

// The order matters: flush, cut, set the time, sync, give a name, close, rename, sync the folder.
// Each step up to the rename runs only if ok is still true, so the target is replaced by a
// complete file or not touched.
bool BinaryWriter::commit(bool durable) {
  if (fd_ < 0 || (temp_path_.empty() && !unnamed_)) return false;
  bool ok = flush();
  if (ok && end_ != pos_) ok = ::ftruncate(fd_, static_cast<off_t>(pos_)) == 0;
  // After the last change to the file, or the time would be overwritten.
  if (ok && has_mtime_) {
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(mtime_);
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    ok = host_.futimens(fd_, ts) == 0;
  }
  // Before the rename, so that after a crash the target's name cannot lead to data that never
  // reached the disk.
  ok = ok && (!durable || ::fsync(fd_) == 0);
  if (ok && unnamed_ && !fixed_scratch_.empty()) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    // linkat does not replace an existing name, hence the unlink first. AT_SYMLINK_FOLLOW makes it
    // link the open file behind the /proc entry rather than the entry itself.
    ok = (host_.unlink(fixed_scratch_.c_str()) == 0 || errno == ENOENT) &&
         host_.linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, fixed_scratch_.c_str(), AT_SYMLINK_FOLLOW) == 0;
    // Recorded only once the link exists, so that the cleanup below removes this writer's own
    // name.
    if (ok) temp_path_ = fixed_scratch_;
  } else if (ok && unnamed_) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    ok = false;
    for (int i = 0; i < kTempAttempts && !ok; ++i) {
      std::string temp = temp_name(parent_of(target_));
      if (host_.linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_path_ = temp;
        ok = true;
      } else if (errno != EEXIST) {
        break;
      }
    }
  }
  // Taken before close, which may change errno.
  if (!ok) note_error();
  // close can still report a failed write. Whatever it returns, the descriptor is given up and
  // must not be closed again.
  if (::close(fd_) != 0 && ok) {
    note_error();
    ok = false;
  }
  fd_ = -1;
  // rename replaces a link at the target itself; it never writes through it.
  if (ok && !host_.rename(temp_path_, target_)) {
    note_error();
    ok = false;
  }
  if (!ok) {
    if (!temp_path_.empty()) host_.unlink(temp_path_.c_str());
    temp_path_.clear();
    return false;
  }
  temp_path_.clear();
  if (!durable) return true;
  // The new name is an entry in the folder, which the sync of the file does not cover.
  int dfd = host_.open(parent_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// May be called repeatedly. With fd_ at -1, later writes and commits return false.
void BinaryWriter::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    host_.unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  buf_.clear();
}


bool host_make_dir(Host& host, const std::string& path) {
  if (host.mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  struct stat s;
  // An existing name was let through above, so lstat decides: a file or a link of that name gives
  // false.
  return host.lstat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool host_set_mtime(Host& host, const std::string& path, int64_t unix_seconds) {
  struct timespec ts[2];
  ts[0].tv_sec = static_cast<time_t>(unix_seconds);
  ts[0].tv_nsec = 0;
  // The access time is set to the same second as the modification time.
  ts[1] = ts[0];
  return host.utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) == 0;
}

bool host_remove_file(Host& host, const std::string& path) {
  // A file that is already gone counts as removed.
  return host.unlink(path.c_str()) == 0 || errno == ENOENT;
}

