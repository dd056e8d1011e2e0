// One entry of a directory as the lister handles it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// kFile: a line of its own, also for a symbolic link (never followed) and a FIFO.
enum class ItemKind : uint8_t { kFile, kDir, kSkip };

struct ListItem {
  uint32_t entry;       // index into the directory's DirListing
  uint32_t dos_offset;  // the DOS form of the name, in the walk's name pool
  uint32_t dos_length;
  ItemKind kind;
  bool stated;          // size and mtime are known
  int64_t size;
  int64_t mtime;

  std::string_view dos_name(const std::string& pool) const { return {pool.data() + dos_offset, dos_length}; }
};
