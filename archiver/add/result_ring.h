// Finished results of "a" not yet taken by the writer, by task number.
// Those within reach of the writer (fewer ahead of the next one to take than
// there are slots) sit in slots made once, so that handing one over
// allocates and frees nothing under the compressor's lock: the writer freeing
// what a worker's heap gave held every worker up. Large tasks started further
// ahead wait in a map. Not locked: the caller holds its own lock.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "archiver/add/compress_one.h"

class ResultRing {
 public:
  void resize(size_t slots) { ring_.resize(slots); }
  // Whether task `idx`'s result is in; `next` is the next task to take, and
  // idx >= next.
  bool has(size_t idx, size_t next) const;
  void put(size_t idx, size_t next, CompressResult&& r);
  // Task `idx`'s result, which must be in.
  CompressResult take(size_t idx);

 private:
  struct Slot {
    bool full = false;
    CompressResult r;
  };
  std::vector<Slot> ring_;
  std::unordered_map<size_t, CompressResult> far_;
};
