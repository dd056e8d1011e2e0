// What tells whether a folder's entries may have changed since it was last
// read: its identity and its modification and change times.
#pragma once

#include <cstdint>
#include <string>

struct FolderStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  bool operator==(const FolderStamp& o) const {
    return device == o.device && inode == o.inode && mtime_ns == o.mtime_ns && ctime_ns == o.ctime_ns;
  }
};

// False when the path is no folder that can be looked at.
bool folder_stamp(const std::string& host_path, FolderStamp* out);
// The host's current time, as the stamps count it.
int64_t folder_stamp_now_ns();
