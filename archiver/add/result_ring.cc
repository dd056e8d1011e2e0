#include "archiver/add/result_ring.h"

#include <utility>

bool ResultRing::has(size_t idx, size_t next) const {
  const Slot& s = ring_[idx % ring_.size()];
  if (s.full && idx < next + ring_.size()) return true;
  return !far_.empty() && far_.count(idx) != 0;
}

void ResultRing::put(size_t idx, size_t next, CompressResult&& r) {
  // Only results within the writer's reach share the ring: no two of them
  // fall on one slot.
  if (idx < next + ring_.size()) {
    Slot& s = ring_[idx % ring_.size()];
    s.r = std::move(r);
    s.full = true;
  } else {
    far_.emplace(idx, std::move(r));
  }
}

CompressResult ResultRing::take(size_t idx) {
  Slot& s = ring_[idx % ring_.size()];
  if (s.full) {
    s.full = false;
    return std::move(s.r);
  }
  auto it = far_.find(idx);
  CompressResult r = std::move(it->second);
  far_.erase(it);
  return r;
}
