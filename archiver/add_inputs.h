// Compact records for what "a" takes: every path lives once in one arena,
// and names are found again through a hash index of small entries, so the
// memory of a run grows by a few dozen bytes per file plus its path.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archiver/archive_writer.h"

// 64-bit FNV-1a.
uint64_t name_hash(std::string_view s);

// Items (numbered by the caller) under 64-bit hashes; a lookup yields every
// item of that hash, newest first. Equal hashes are for the caller to tell
// apart by the real keys.
class HashIndex {
 public:
  void add(uint64_t hash, uint32_t item);
  // Calls f(item) for the items under `hash` until it returns true.
  template <class F>
  void find(uint64_t hash, F f) const {
    if (heads_.empty()) return;
    for (uint32_t j = heads_[hash & (heads_.size() - 1)]; j != kNone; j = e_[j].next) {
      if (e_[j].hash == hash && f(e_[j].item)) return;
    }
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Entry {
    uint64_t hash;
    uint32_t item;
    uint32_t next;
  };
  void grow();
  std::vector<Entry> e_;
  std::vector<uint32_t> heads_;
};

struct InputRecord {
  uint64_t off = 0;         // arena block << 32 | offset: DOS path, then host path
  uint32_t dos_len = 0;
  uint32_t host_len = 0;
  uint64_t size_hint = 0;   // files: the size when listed
  int64_t mtime = 0;        // folders: from the fstat when opened
  uint32_t st_mode = 0;     // folders
  bool is_dir = false;
};

class InputStore {
 public:
  uint32_t add(std::string_view dos, std::string_view host, const InputRecord& meta);
  size_t size() const { return recs_.size(); }
  const InputRecord& rec(size_t i) const { return recs_[i]; }
  std::string_view dos(size_t i) const { return {at(recs_[i].off), recs_[i].dos_len}; }
  std::string_view host(size_t i) const { return {at(recs_[i].off) + recs_[i].dos_len, recs_[i].host_len}; }

 private:
  // Fixed blocks (a long path gets one of its own), so that growing never
  // copies what is there.
  static constexpr size_t kBlock = 1 << 20;
  const char* at(uint64_t off) const { return blocks_[off >> 32].get() + (off & 0xFFFFFFFFu); }
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = kBlock;   // in the last block
  std::deque<InputRecord> recs_;
};

// What the header of an input records: the stored name made from its DOS
// path, time, DOS attributes and Unix mode from the fstat when it was
// opened, and its exact host path (the components below what is stored,
// '/'-joined) when the stored components do not convert back to the host's.
MemberInfo member_info_for(std::string_view dos, std::string_view host, bool store_dirs, int64_t mtime,
                           uint32_t st_mode);
