// Files that this process writes or reads back in folders that other users
// may write into too (a shared TMP): a name that already holds another
// user's file, a link, a pipe or a device is never opened for writing, so
// no one can hand the run a file they may still change, or point it at one
// it must not touch. Every open is by host path with the last component
// never followed; the folder is the one the user named. Every call on a
// name goes through the Host.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

enum class OwnFileStatus {
  kOk,
  kOtherOwner,    // the name holds another user's file: left alone
  kNotPlain,      // the name holds a link, pipe, device or folder: left alone
  kOpenToOthers,  // (reading) others may write the file, or it has other names
  kChanged,       // (reading) not the file that was made: replaced or cut since
  kMissing,       // (reading) nothing there
  kFailed,        // the host refused (permissions, full disk, read-only)
};

// Why, as a short English phrase ("the file belongs to another user").
const char* own_file_status_text(OwnFileStatus st);

// Which file a descriptor holds, to tell it from one put in its place.
struct FileIdentity {
  bool known = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  uint32_t owner = 0;
};
FileIdentity identity_of(int fd);

// An intermediate file of this run: a new file, mode 0600 whatever the
// umask, open for reading and writing (O_CREAT|O_EXCL|O_NOFOLLOW). A file of
// the running user's that is already there (left by an earlier run) is
// removed and made anew, never written in place; anything else there is
// left alone and the call fails. *fd is -1 unless kOk.
OwnFileStatus create_work_file(Host& host, const std::string& host_path, int* fd);

// A file the user names for output (a list file): created with
// `new_mode` (under the umask) when missing; the running user's own plain
// file is written in place, truncated, keeping its mode; one that others
// may write or that has other names too is replaced by a new file rather
// than written through. Another user's file (root included: even root
// writes none) and anything that is no plain file are left alone, but for
// a character device (/dev/null), which only root can have made. Opened
// write-only; *fd is -1 unless kOk.
OwnFileStatus open_own_output(Host& host, const std::string& host_path, unsigned new_mode, int* fd);

// Opens for reading a file that only the running user can have written: a
// plain file of theirs with one name that neither group nor others may
// write. With `expect` known: also the same file (device and inode) and,
// when `check_size`, of the same size. *fd is -1 unless kOk.
OwnFileStatus open_own_input(Host& host, const std::string& host_path, const FileIdentity* expect, bool check_size,
                             int* fd);

// What open_own_output or create_work_file would say of the name now
// without opening anything (kOk: missing, or the user's own plain file).
// For messages only: the answer may be stale by the time it is read.
OwnFileStatus own_output_refusal(Host& host, const std::string& host_path);
