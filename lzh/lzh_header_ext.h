// Extension headers as the header reader meets them: what each says is
// gathered in an ExtInfo, applied once the chain is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the extension headers said; applied after the chain is read.
struct ExtInfo {
  bool has_name = false, has_dir = false, has_attr = false, has_wide = false, has_utime = false;
  std::string name, dir;
  uint8_t attr = 0;
  uint64_t wide_packed = 0, wide_original = 0;
  int64_t utime = 0;
  bool has_mode = false;
  uint32_t mode = 0;
  bool has_wide_name = false, has_wide_dir = false, has_raw_path = false;
  std::string wide_name, wide_dir, raw_path;  // UTF-16LE bytes; raw host bytes
  long crc_at = -1;  // offset of the header CRC within the header bytes
};

// One extension: its type byte and data (`len` bytes, the size of the next
// left off), found `offset_in_header` bytes into the header.
void take_ext(const uint8_t* e, size_t len, size_t offset_in_header, ExtInfo* x);
// 0xFF and '/' separate components like '\'.
std::string to_dos_separators(const std::string& s);
// The exact host path the extensions carry, or empty: the raw bytes first,
// else the UTF-16 names (a missing half taken from the stand-in).
std::string host_path_from(const ExtInfo& x, const std::string& dos_path, bool is_dir, std::string* note);
