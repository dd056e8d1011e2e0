// What a new archive's header says of one member, worked out from the file
// before it is written.
#pragma once

#include <cstdint>
#include <string>

#include "lzh/member_name.h"

struct MemberInfo {
  StoredName name;
  int64_t mtime = 0;
  uint8_t attr = 0x20;
  // The exact host path, '/'-joined, when the stand-in in `name` does not
  // convert back to it; empty otherwise.
  std::string host_path;
  bool has_unix_mode = false;
  uint32_t unix_mode = 0;   // st_mode: type and permission bits
  std::string link_target;  // a symbolic link's target, host bytes
};
