// Memory for coders' large working tables, kept apart from the allocator's
// heaps. A coder's tables come and go with every member; made and freed on
// many threads they left each thread's heap holding as much again free, and
// most of a run's memory was such free space. Kept in a shared pool
// instead, they number only as many as coders run at one time.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "codec/compress/uninit_allocator.h"
#include "platform/process/page_release.h"

// Each allocation is pages of its own from the system. Elements are left
// as they are when made without a value (like a chunk's input, a buffer is
// written before it is read); pages not yet touched cost nothing.
template <class T>
struct PageAllocator : UninitAllocator<T> {
  template <class U>
  struct rebind {
    using other = PageAllocator<U>;
  };
  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* p = map_pages(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept { unmap_pages(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PageAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const PageAllocator<U>&) const noexcept {
    return false;
  }
};

template <class T>
using PageVector = std::vector<T, PageAllocator<T>>;

// Objects handed out and taken back for the next user instead of
// destroyed; a user must reset what it relies on. The pool only grows to
// the most in use at one time. A thread is given back the object it gave
// back last when that one is free: its bytes are still in that core's
// caches, where another core would have to fetch every line it writes.
// The free objects are kept in shards, each thread giving back to its own:
// with one lock, threads coding small files one after another queued on it.
template <class T>
class KeptObjects {
 public:
  std::unique_ptr<T> take() {
    const Mark me = thread_mark();
    for (size_t k = 0; k < kShards; ++k) {
      Shard& sh = shards_[(me.shard + k) % kShards];
      std::lock_guard<std::mutex> lock(sh.mu);
      if (sh.free.empty()) continue;
      size_t i = sh.free.size() - 1;
      for (size_t j = 0; j < sh.free.size(); ++j)
        if (sh.free[j].last_user == me.id) i = j;
      std::unique_ptr<T> p = std::move(sh.free[i].obj);
      sh.free[i] = std::move(sh.free.back());
      sh.free.pop_back();
      return p;
    }
    return std::make_unique<T>();
  }
  void give_back(std::unique_ptr<T> p) {
    if (!p) return;
    const Mark me = thread_mark();
    Shard& sh = shards_[me.shard];
    std::lock_guard<std::mutex> lock(sh.mu);
    sh.free.push_back(Kept{std::move(p), me.id});
  }
  size_t kept() const {
    size_t n = 0;
    for (const Shard& sh : shards_) {
      std::lock_guard<std::mutex> lock(sh.mu);
      n += sh.free.size();
    }
    return n;
  }

 private:
  static constexpr size_t kShards = 16;
  struct Kept {
    std::unique_ptr<T> obj;
    const void* last_user;
  };
  // Apart, so that threads on different shards share no cache line.
  struct alignas(64) Shard {
    mutable std::mutex mu;
    std::vector<Kept> free;
  };
  struct Mark {
    const void* id;  // tells the calling thread from any other alive at the same time
    size_t shard;
  };
  static Mark thread_mark() {
    static std::atomic<size_t> next{0};
    static thread_local char id;
    static thread_local const size_t shard = next.fetch_add(1) % kShards;
    return Mark{&id, shard};
  }
  Shard shards_[kShards];
};
