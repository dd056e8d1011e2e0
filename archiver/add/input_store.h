// Compact records for what "a" takes: every DOS path and host name lives
// once in an arena, host folders once in a table, and names are found again
// through a hash index of small entries, so the memory of a run grows by a
// few dozen bytes per file plus its names.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lzh/archive_writer.h"

// Elements in fixed chunks under a table of chunks that never moves: growing
// copies nothing, and one thread may append while others read the elements
// handed to them (through a lock) before.
template <class T>
class StableVector {
 public:
  static constexpr size_t kChunk = 4096;
  static constexpr size_t kMaxChunks = 1 << 16;
  static constexpr size_t kMax = kChunk * kMaxChunks;
  // The table of chunks comes zeroed from the system, so that only the part
  // in use is ever touched: clearing it whole cost every run a few
  // milliseconds of page faults before the first file.
  StableVector() : chunks_(static_cast<T**>(std::calloc(kMaxChunks, sizeof(T*)))) {
    if (!chunks_) throw std::bad_alloc();
  }
  ~StableVector() {
    for (size_t c = 0; c < kMaxChunks && chunks_[c]; ++c) delete[] chunks_[c];
    std::free(chunks_);
  }
  StableVector(const StableVector&) = delete;
  StableVector& operator=(const StableVector&) = delete;
  size_t size() const { return size_; }
  bool full() const { return size_ >= kMax; }
  // The caller checks full() first.
  T& push_back(T v) {
    if (size_ % kChunk == 0) chunks_[size_ / kChunk] = new T[kChunk];
    T& slot = chunks_[size_ / kChunk][size_ % kChunk];
    slot = std::move(v);
    ++size_;
    return slot;
  }
  const T& operator[](size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  T& operator[](size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const T& back() const { return (*this)[size_ - 1]; }
  bool empty() const { return size_ == 0; }

 private:
  T** chunks_;   // kMaxChunks, null past the last one made
  size_t size_ = 0;
};

// Bytes kept in fixed blocks, so that growing never copies what is there
// (and, as StableVector, readers may look at what was added before).
class TextArena {
 public:
  // Stores a then b back to back; the number to find them again.
  uint64_t add(std::string_view a, std::string_view b = {});
  const char* at(uint64_t off) const { return blocks_[off >> 32].get() + (off & 0xFFFFFFFFu); }

 private:
  static constexpr size_t kBlock = 1 << 20;
  StableVector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = kBlock;   // in the last block
};

// 64-bit FNV-1a.
uint64_t name_hash(std::string_view s);

// Items (numbered by the caller) under hashes; a lookup yields every item of
// that hash (and, rarely, of another one), newest first: the caller tells
// them apart by the real keys. 16 bytes per item.
class HashIndex {
 public:
  void add(uint64_t hash, uint32_t item);
  size_t size() const { return e_.size(); }
  // Calls f(item) for the items under `hash` until it returns true.
  template <class F>
  void find(uint64_t hash, F f) const {
    if (heads_.empty()) return;
    const uint32_t h = fold(hash);
    for (uint32_t j = heads_[h & (heads_.size() - 1)]; j != kNone; j = e_[j].next) {
      if (e_[j].hash == h && f(e_[j].item)) return;
    }
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static uint32_t fold(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 32)); }
  struct Entry {
    uint32_t hash;   // folded to 32 bits: the real keys decide anyway
    uint32_t item;
    uint32_t next;
  };
  void grow();
  std::deque<Entry> e_;   // grows without copying
  std::vector<uint32_t> heads_;
};

// One input in 24 bytes; its DOS path and host name live in the arena, its
// host folder once in a table.
struct InputRecord {
  uint64_t off = 0;         // arena block << 32 | offset: DOS path, then host name
  uint32_t folder = 0;      // host folder number; kFolderInput set for a folder input
  uint16_t dos_len = 0;
  uint16_t name_len = 0;
  uint64_t size_hint = 0;   // files: the size when listed; folders: their metadata number
};

class InputStore {
 public:
  static constexpr size_t kMaxPath = UINT16_MAX;   // longer DOS paths are not taken
  // Appending (by one thread) while other threads read earlier inputs is
  // safe once they were handed over through a lock.
  bool full() const { return recs_.full() || folders_.full(); }
  uint32_t add_file(std::string_view dos, std::string_view host, uint64_t size_hint);
  uint32_t add_folder(std::string_view dos, std::string_view host, int64_t mtime, uint32_t st_mode);
  size_t size() const { return recs_.size(); }
  bool is_folder(size_t i) const { return (recs_[i].folder & kFolderInput) != 0; }
  uint64_t size_hint(size_t i) const { return is_folder(i) ? 0 : recs_[i].size_hint; }
  int64_t folder_mtime(size_t i) const { return folder_meta_[recs_[i].size_hint].mtime; }
  uint32_t folder_mode(size_t i) const { return folder_meta_[recs_[i].size_hint].st_mode; }
  std::string_view dos(size_t i) const { return {text_.at(recs_[i].off), recs_[i].dos_len}; }
  std::string host(size_t i) const;

 private:
  static constexpr uint32_t kFolderInput = 1u << 31;
  struct FolderMeta {
    int64_t mtime;
    uint32_t st_mode;
  };
  uint32_t add(std::string_view dos, std::string_view host, uint64_t size_hint, bool folder);
  uint32_t folder_number(std::string_view folder);
  TextArena text_;
  StableVector<InputRecord> recs_;
  StableVector<std::string> folders_;
  std::unordered_map<std::string, uint32_t> folder_numbers_;
  uint32_t last_folder_ = UINT32_MAX;
  StableVector<FolderMeta> folder_meta_;   // read by the writer while it grows
};

// What the header of an input records: the stored name made from its DOS
// path, time, DOS attributes and Unix mode from the fstat when it was
// opened, and its exact host path (the components below what is stored,
// '/'-joined) when the stored components do not convert back to the host's.
MemberInfo member_info_for(std::string_view dos, std::string_view host, bool store_dirs, int64_t mtime,
                           uint32_t st_mode);
