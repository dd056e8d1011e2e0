/*
 * Reads directories through the host's calls on an open descriptor and turns raw records and stat
 * results into the portable types. A ScanDir owns one descriptor: opening another directory closes
 * the old one first, and the destructor closes the last. read_all() parses kernel records from a
 * buffer shared by the thread's scans into the caller's listing. The opening, reading and
 * single-entry stat calls store errno in error_ on failure, which error_text() and
 * error_is_missing() later report.
 */
#include "platform/files/dir_scan.h"
#include "platform/files/beneath.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Large enough that a directory of a few thousand entries takes one or two
// system calls.
constexpr size_t kDentBufferSize = 64 * 1024;
// ScanEntry keeps offsets in 32 bits, so the name block may not grow beyond what they can address.
constexpr size_t kMaxNamesBytes = UINT32_MAX;

// Layout of one getdents64 record. The name runs on past d_name[1] up to its NUL, and d_reclen,
// not sizeof, gives the distance to the next record.
struct LinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

EntryType type_from_dtype(unsigned char t) {
  switch (t) {
    case DT_REG: return EntryType::kFile;
    case DT_DIR: return EntryType::kDir;
    case DT_LNK: return EntryType::kLink;
    case DT_FIFO: return EntryType::kFifo;
    case DT_SOCK: return EntryType::kSocket;
    case DT_UNKNOWN: return EntryType::kUnknown;
    default: return EntryType::kOther;
  }
}

EntryType type_from_mode(mode_t m) {
  if (S_ISREG(m)) return EntryType::kFile;
  if (S_ISDIR(m)) return EntryType::kDir;
  if (S_ISLNK(m)) return EntryType::kLink;
  if (S_ISFIFO(m)) return EntryType::kFifo;
  if (S_ISSOCK(m)) return EntryType::kSocket;
  return EntryType::kOther;
}

void fill_stat(const struct stat& s, EntryStat* st) {
  st->type = type_from_mode(s.st_mode);
  st->size = static_cast<int64_t>(s.st_size);
  st->mtime = static_cast<int64_t>(s.st_mtim.tv_sec);
  st->device = static_cast<uint64_t>(s.st_dev);
  st->inode = static_cast<uint64_t>(s.st_ino);
  st->uid = static_cast<uint32_t>(s.st_uid);
  st->mode = static_cast<uint32_t>(s.st_mode);
  // Seconds are widened before the multiplication: 2 s and 5 ns give 2000000005.
  st->mtime_ns = static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
  st->ctime_ns = static_cast<int64_t>(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
}

char* dent_buffer() {
  // One buffer for the thread: a walk reads a directory completely before
  // it opens the next one.
  thread_local std::vector<char> buffer(kDentBufferSize);
  return buffer.data();
}

bool stat_one(Host& host, int dir_fd, const char* name, EntryStat* st) {
  struct stat s;
  if (host.fstatat(dir_fd, name, &s, AT_SYMLINK_NOFOLLOW) != 0) return false;
  fill_stat(s, st);
  return true;
}

}  // namespace

// A failed entry only clears its ok[i]; out[i] is then not filled, error_ stays as it was, and the
// loop goes on.
void ScanDir::stat_entries(const char* const* names, size_t count, EntryStat* out, uint8_t* ok) const {
  for (size_t i = 0; i < count; ++i) ok[i] = stat_one(*host_, fd_, names[i], &out[i]);
}

ScanDir& ScanDir::operator=(ScanDir&& other) noexcept {
  // Without this test, assigning an object to itself would close its own descriptor and lose it.
  if (this != &other) {
    close();
    host_ = other.host_;
    fd_ = other.fd_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

ScanDir::~ScanDir() { close(); }

void ScanDir::close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the object closed, so a second close() does nothing and cannot hit a descriptor number
  // reused elsewhere.
  fd_ = -1;
}

bool ScanDir::open(const std::string& host_path) {
  close();
  fd_ = host_->open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  return true;
}

bool ScanDir::open_at(const ScanDir& parent, const char* name) {
  // The old descriptor goes before parent.fd_ is read, so parent must be a different object from
  // this one.
  close();
  fd_ = host_->openat(parent.fd_, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  return true;
}

bool ScanDir::read_all(DirListing* out) {
  out->clear();
  char* buf = dent_buffer();
  for (;;) {
    long n = host_->read_folder(fd_, buf, kDentBufferSize);
    if (n == 0) return true;
    if (n < 0) {
      // An interrupted read is no failure; the loop asks again.
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    for (long pos = 0; pos < n;) {
      auto* d = reinterpret_cast<LinuxDirent64*>(buf + pos);
      // Advanced before the dot test, so that a skipped "." or ".." still moves on to the next
      // record.
      pos += d->d_reclen;
      const char* nm = d->d_name;
      if (nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0))) continue;
      size_t len = std::strlen(nm);
      if (out->names.size() + len + 1 > kMaxNamesBytes) {
        error_ = EOVERFLOW;  // the offsets could not address it
        return false;
      }
      ScanEntry e;
      e.name_offset = static_cast<uint32_t>(out->names.size());
      e.name_length = static_cast<uint32_t>(len);
      e.type = type_from_dtype(d->d_type);
      // The NUL is copied too, so name() works as a C string. After "ab" at offset 0 the next name
      // starts at 3.
      out->names.append(nm, len + 1);
      out->entries.push_back(e);
    }
  }
}

// Reports failure only through its result; error_ is not touched.
bool ScanDir::read_link(const char* name, std::string* target) const { return read_link_at(*host_, fd_, name, target); }

bool ScanDir::stat_entry(const char* name, bool follow, EntryStat* st) {
  if (!follow) {
    if (stat_one(*host_, fd_, name, st)) return true;
    error_ = errno;
    return false;
  }
  struct stat s;
  if (host_->fstatat(fd_, name, &s, 0) != 0) {
    error_ = errno;
    return false;
  }
  fill_stat(s, st);
  return true;
}

bool ScanDir::stat_self(EntryStat* st) {
  struct stat s;
  if (::fstat(fd_, &s) != 0) {
    error_ = errno;
    return false;
  }
  fill_stat(s, st);
  return true;
}

std::string ScanDir::error_text() const { return std::strerror(error_); }

bool ScanDir::error_is_missing() const { return error_ == ENOENT; }

bool host_stat(Host& host, const std::string& host_path, bool follow, EntryStat* st) {
  struct stat s;
  int rc = follow ? host.stat(host_path.c_str(), &s) : host.lstat(host_path.c_str(), &s);
  if (rc != 0) return false;
  fill_stat(s, st);
  return true;
}
