/*
 * Opens files in folders that other users may write into, by judging what a name holds before
 * using it. The two writing functions try an exclusive create first; if the name is taken they
 * look at it with lstat, then refuse it, remove it or, for a named output, open it in place. Since
 * the name can change between any two calls, what was opened is compared with what was judged, and
 * a mismatch starts another round. Reading needs no rounds, because it opens first and judges the
 * descriptor.
 */
#include "platform/files/own_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kWorkFileMode = 0600;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
// Someone who removes or plants the name between our look and our open
// makes us look again; more rounds than this mean a fight we give up.
constexpr int kMaxRounds = 8;
// With O_EXCL the open succeeds only if this call made the file; any existing name, even a
// dangling link, gives EEXIST.
constexpr int kCreateFlags = O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

OwnFileStatus judge(const struct stat& st) {
  // The type comes before the owner, so another user's pipe is reported as kNotPlain. Root gets no
  // exception: with user id 0, a file of any other user is kOtherOwner.
  if (!S_ISREG(st.st_mode)) return OwnFileStatus::kNotPlain;
  if (st.st_uid != ::geteuid()) return OwnFileStatus::kOtherOwner;
  return OwnFileStatus::kOk;
}

// Inode numbers are unique only within one device, so both must match.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Mode 0640 with one name is not shared; 0620 is, because the group may write, and so is a 0600
// file with a second hard link.
bool shared(const struct stat& st) { return (st.st_mode & kOthersWrite) != 0 || st.st_nlink > 1; }

// Removes the name only while it still holds the file judged.
bool remove_if_same(Host& host, const std::string& path, const struct stat& judged) {
  struct stat now;
  // A name that is already gone is as good as removed: the caller goes on to create it.
  if (host.lstat(path.c_str(), &now) != 0) return errno == ENOENT;
  if (!same_file(now, judged)) return true;  // changed again: the next round judges it
  return host.unlink(path.c_str()) == 0 || errno == ENOENT;
}

// A character device (/dev/null, a terminal) is written as a shell writes
// it: only root can make one, so none was planted by another user.
OwnFileStatus open_device(Host& host, const std::string& path, const struct stat& judged, int* fd) {
  int f = host.open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
  if (f < 0) return OwnFileStatus::kFailed;
  struct stat now;
  // Looks again at what was really opened, since the name may have changed after the lstat.
  // st_rdev says which device a node stands for.
  if (::fstat(f, &now) != 0 || !S_ISCHR(now.st_mode) || now.st_rdev != judged.st_rdev) {
    ::close(f);
    return OwnFileStatus::kNotPlain;
  }
  *fd = f;
  return OwnFileStatus::kOk;
}

}  // namespace

const char* own_file_status_text(OwnFileStatus st) {
  switch (st) {
    case OwnFileStatus::kOk: return "ok";
    case OwnFileStatus::kOtherOwner: return "the file belongs to another user";
    case OwnFileStatus::kNotPlain: return "the name holds no plain file";
    case OwnFileStatus::kOpenToOthers: return "others may write the file";
    case OwnFileStatus::kChanged: return "the file was replaced or changed";
    case OwnFileStatus::kMissing: return "no such file";
    case OwnFileStatus::kFailed: break;
  }
  return "the file cannot be opened";
}

FileIdentity identity_of(int fd) {
  FileIdentity id;
  struct stat st;
  // On failure known stays false, and open_own_input then makes no comparison.
  if (::fstat(fd, &st) != 0) return id;
  id.known = true;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<uint64_t>(st.st_size);
  id.owner = static_cast<uint32_t>(st.st_uid);
  return id;
}

OwnFileStatus create_work_file(Host& host, const std::string& host_path, int* fd) {
  *fd = -1;
  for (int round = 0; round < kMaxRounds; ++round) {
    // The umask is no concern: fchmod sets the bits this file must have.
    int f = host.open(host_path.c_str(), O_RDWR | kCreateFlags, kWorkFileMode);
    if (f >= 0) {
      if (::fchmod(f, kWorkFileMode) != 0) {
        ::close(f);
        // The file was made by this call, so it is not left behind when its mode cannot be set.
        host.unlink(host_path.c_str());
        return OwnFileStatus::kFailed;
      }
      *fd = f;
      return OwnFileStatus::kOk;
    }
    if (errno != EEXIST) return OwnFileStatus::kFailed;
    struct stat st;
    if (host.lstat(host_path.c_str(), &st) != 0) {
      // The name vanished between the open and this look, so the create is simply tried again.
      if (errno == ENOENT) continue;
      return OwnFileStatus::kFailed;
    }
    OwnFileStatus why = judge(st);
    if (why != OwnFileStatus::kOk) return why;
    // Success does not mean the name is free: it may hold something new by now, which the next
    // round's create finds out.
    if (!remove_if_same(host, host_path, st)) return OwnFileStatus::kFailed;
  }
  return OwnFileStatus::kFailed;
}

OwnFileStatus open_own_output(Host& host, const std::string& host_path, unsigned new_mode, int* fd) {
  *fd = -1;
  for (int round = 0; round < kMaxRounds; ++round) {
    int f = host.open(host_path.c_str(), O_WRONLY | kCreateFlags, static_cast<mode_t>(new_mode));
    if (f >= 0) {
      *fd = f;
      return OwnFileStatus::kOk;
    }
    if (errno != EEXIST) return OwnFileStatus::kFailed;
    struct stat st;
    if (host.lstat(host_path.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return OwnFileStatus::kFailed;
    }
    // Has to come before judge(), which would refuse a device as no plain file.
    if (S_ISCHR(st.st_mode)) return open_device(host, host_path, st, fd);
    OwnFileStatus why = judge(st);
    if (why != OwnFileStatus::kOk) return why;
    // The replacement is made by the next round's create, so it gets new_mode and not the old
    // file's mode.
    if (shared(st)) {
      if (!remove_if_same(host, host_path, st)) return OwnFileStatus::kFailed;
      continue;
    }
    // No O_CREAT: only the file judged may be opened, and a pipe swapped in
    // meanwhile must not block the open.
    f = host.open(host_path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (f < 0) {
      if (errno == ENOENT) continue;
      return OwnFileStatus::kFailed;
    }
    struct stat now;
    // Ownership, mode and link count are checked again too, as they can change while the inode
    // stays the same.
    if (::fstat(f, &now) != 0 || !same_file(now, st) || judge(now) != OwnFileStatus::kOk || shared(now)) {
      ::close(f);
      continue;
    }
    // Truncated only after the checks: O_TRUNC in the open would already have emptied a file
    // swapped in under the name.
    if (::ftruncate(f, 0) != 0) {
      ::close(f);
      return OwnFileStatus::kFailed;
    }
    int flags = ::fcntl(f, F_GETFL);
    // O_NONBLOCK served only the open; the caller gets an ordinary blocking descriptor.
    if (flags >= 0) ::fcntl(f, F_SETFL, flags & ~O_NONBLOCK);
    *fd = f;
    return OwnFileStatus::kOk;
  }
  return OwnFileStatus::kFailed;
}

OwnFileStatus open_own_input(Host& host, const std::string& host_path, const FileIdentity* expect, bool check_size,
                             int* fd) {
  *fd = -1;
  // Without O_NONBLOCK a pipe with no writer would hang the open; this way it opens and judge()
  // refuses it.
  int f = host.open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (f < 0) {
    if (errno == ENOENT) return OwnFileStatus::kMissing;
    // O_NOFOLLOW makes the open fail with ELOOP when the last component is a link.
    if (errno == ELOOP) return OwnFileStatus::kNotPlain;
    return OwnFileStatus::kFailed;
  }
  struct stat st;
  OwnFileStatus why = OwnFileStatus::kFailed;
  if (::fstat(f, &st) == 0) {
    why = judge(st);
    if (why == OwnFileStatus::kOk && shared(st)) why = OwnFileStatus::kOpenToOthers;
    if (why == OwnFileStatus::kOk && expect != nullptr && expect->known) {
      bool same = static_cast<uint64_t>(st.st_dev) == expect->device && static_cast<uint64_t>(st.st_ino) == expect->inode;
      // With a recorded size of 5 and 19 bytes now, the same inode gives kChanged if check_size is
      // set and passes if it is not.
      if (!same || (check_size && static_cast<uint64_t>(st.st_size) != expect->size)) why = OwnFileStatus::kChanged;
    }
  }
  if (why != OwnFileStatus::kOk) {
    ::close(f);
    return why;
  }
  int flags = ::fcntl(f, F_GETFL);
  if (flags >= 0) ::fcntl(f, F_SETFL, flags & ~O_NONBLOCK);
  *fd = f;
  return OwnFileStatus::kOk;
}

OwnFileStatus own_output_refusal(Host& host, const std::string& host_path) {
  struct stat st;
  if (host.lstat(host_path.c_str(), &st) != 0) return errno == ENOENT ? OwnFileStatus::kOk : OwnFileStatus::kFailed;
  // A file that is shared still gives kOk here, because the writing functions replace it rather
  // than refuse it.
  return judge(st);
}
