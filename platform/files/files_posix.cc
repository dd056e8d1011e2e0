/*
 * Turns DOS paths into host paths and wraps the opened descriptors in a buffered reader and a
 * buffered writer. The reader refills through fill(), and read_line() cuts pieces out of the
 * buffer; the writer collects bytes until flush() hands them to the Host. Both remember a failure:
 * error_ stops further reads, failed_ further writes. A true from write() may mean only that the
 * bytes were buffered, so close() gives the final verdict.
 */
#include "platform/files/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/dosview/drives.h"
#include "platform/dosview/view_host.h"
#include "platform/host_fs.h"

namespace {

constexpr size_t kReadChunk = 65536;
// A threshold, not a limit: write() appends first and compares afterwards, so 70000 bytes given at
// once go out in a single host write.
constexpr size_t kWriteBufferMax = 65536;
// New text files, under the umask: never writable by group or others, since
// a list that someone else may change is no list to act on.
constexpr unsigned kNewTextFileMode = 0644;

}  // namespace

std::unique_ptr<InputFile> InputFile::open(Host& h, const char* dos_path) {
  std::string host;
  if (!dos_path || !dos_to_host(dos_path, &host)) return nullptr;
  int fd = h.open(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat st;
  // Opening a directory read-only succeeds on POSIX, so it has to be turned away here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<InputFile>(new InputFile(fd));
}

std::unique_ptr<InputFile> InputFile::open_own(Host& h, const char* dos_path, const FileIdentity* expect,
                                               bool check_size, OwnFileStatus* why) {
  *why = OwnFileStatus::kFailed;
  std::string host;
  if (!dos_path || !dos_to_host(dos_path, &host)) return nullptr;
  int fd = -1;
  *why = open_own_input(h, host, expect, check_size, &fd);
  if (*why != OwnFileStatus::kOk) return nullptr;
  return std::unique_ptr<InputFile>(new InputFile(fd));
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::fill() {
  if (eof_ || error_) return false;
  // Unread bytes are kept in front of the new chunk, so a CR waiting for its next byte survives.
  // This moves pos_: pointers into buf_ and old positions are stale after a call.
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  size_t old = buf_.size();
  buf_.resize(old + kReadChunk);
  ssize_t n;
  do {
    n = ::read(fd_, &buf_[old], kReadChunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    buf_.resize(old);
    if (n < 0) error_ = true;
    else eof_ = true;
    return false;
  }
  buf_.resize(old + static_cast<size_t>(n));
  return true;
}

bool InputFile::read_line(std::string* out, size_t max) {
  out->clear();
  if (max == 0) return false;
  while (out->size() < max) {
    if (pos_ >= buf_.size() && !fill()) break;
    // The bytes before the next CR or LF, at once.
    size_t room = std::min(max - out->size(), buf_.size() - pos_);
    const char* from = buf_.data() + pos_;
    const void* lf = std::memchr(from, '\n', room);
    size_t run = lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : room;
    // Stops at a CR before the LF as well: for "ab\r\n" run goes from 3 to 2, and the next turn of
    // the loop meets the CR itself.
    if (const void* cr = std::memchr(from, '\r', run)) run = static_cast<size_t>(static_cast<const char*>(cr) - from);
    if (run > 0) {
      out->append(from, run);
      pos_ += run;
      continue;
    }
    char c = buf_[pos_];
    if (c == '\r') {
      // Need the next byte to know whether this CR ends the line.
      if (pos_ + 1 >= buf_.size()) fill();
      // At the end of the file the CR falls through as an ordinary byte. A CR LF pair adds only
      // one byte to the piece, so with max 3 "gh\r\n" still comes out whole as "gh\n".
      if (pos_ + 1 < buf_.size() && buf_[pos_ + 1] == '\n') {
        pos_ += 2;
        out->push_back('\n');
        return true;
      }
    }
    ++pos_;
    out->push_back(c);
    if (c == '\n') return true;
  }
  // Bytes gathered before the end or before a read error still count as a piece, so error() has to
  // be asked as well.
  return !out->empty();
}

std::unique_ptr<OutputFile> OutputFile::open_with(Host& host, const char* dos_path, OwnFileStatus* why,
                                                  OwnFileStatus (*open)(Host&, const std::string&, int*)) {
  OwnFileStatus ignored;
  if (!why) why = &ignored;
  *why = OwnFileStatus::kFailed;
  std::string host_path;
  if (!dos_path || !dos_to_host(dos_path, &host_path)) return nullptr;
  int fd = -1;
  *why = open(host, host_path, &fd);
  if (*why != OwnFileStatus::kOk) return nullptr;
  return std::unique_ptr<OutputFile>(new OutputFile(host, fd));
}

std::unique_ptr<OutputFile> OutputFile::create(Host& host, const char* dos_path, OwnFileStatus* why) {
  return open_with(host, dos_path, why,
                   [](Host& h, const std::string& path, int* fd) {
                     return open_own_output(h, path, kNewTextFileMode, fd);
                   });
}

std::unique_ptr<OutputFile> OutputFile::create_work(Host& host, const char* dos_path, OwnFileStatus* why) {
  return open_with(host, dos_path, why, create_work_file);
}

std::unique_ptr<InputFile> OutputFile::read_back() {
  if (fd_ < 0 || !flush()) return nullptr;
  // The duplicate shares its file offset with fd_, so the rewind below moves the writer too: write
  // everything before reading back. The descriptor must also be readable, as create_work makes it;
  // the one from create is write-only.
  int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<InputFile>(new InputFile(fd));
}

FileIdentity OutputFile::identity() {
  if (fd_ < 0) return FileIdentity();
  flush();
  return identity_of(fd_);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    flush();
    ::close(fd_);
  }
}

bool OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) failed_ = true;
  if (failed_) return false;
  buf_.append(bytes.data(), bytes.size());
  if (buf_.size() >= kWriteBufferMax) return flush();
  return true;
}

bool OutputFile::flush() {
  if (!buf_.empty() && !failed_ && !host_.write(fd_, buf_.data(), buf_.size(), Host::kAtPosition)) failed_ = true;
  // Cleared after a failure as well: the bytes are given up, not tried again, and failed_ makes
  // later writes and close() return false.
  buf_.clear();
  return !failed_;
}

bool OutputFile::close() {
  if (fd_ < 0) return false;
  bool ok = flush();
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  return ok && !failed_;
}

bool delete_file(const char* dos_path) {
  std::string host;
  if (!dos_path || !dos_to_host(dos_path, &host)) return false;
  Host& h = view_host();
  if (host_kind(h, host) == HostKind::kDir) return false;
  if (h.unlink(host.c_str()) == 0) return true;
  // A name that was already gone counts as deleted. errno is tested first, before the second look
  // can overwrite it.
  return errno == ENOENT && !host_lexists(h, host);
}

bool file_exists(const char* dos_path) {
  std::string host;
  if (!dos_path || !dos_to_host(dos_path, &host)) return false;
  HostKind k = host_kind(view_host(), host);
  return k == HostKind::kFile || k == HostKind::kOther;
}

bool dir_exists(const char* dos_path) {
  std::string host;
  if (!dos_path || !dos_to_host(dos_path, &host)) return false;
  return host_kind(view_host(), host) == HostKind::kDir;
}

