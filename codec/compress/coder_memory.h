// Memory for coders' large working tables, kept apart from the allocator's
// heaps. A coder's tables come and go with every member; made and freed on
// many threads they left each thread's heap holding as much again free, and
// most of a run's memory was such free space. Kept in a shared pool
// instead, they number only as many as coders run at one time.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/process/page_release.h"

// Each allocation is pages of its own from the system. Elements are left
// as they are when made without a value (like a chunk's input, a buffer is
// written before it is read); pages not yet touched cost nothing.
template <class T>
struct PageAllocator {
  using value_type = T;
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
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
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
template <class T>
class KeptObjects {
 public:
  std::unique_ptr<T> take() {
    const void* me = thread_mark();
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!free_.empty()) {
        size_t i = free_.size() - 1;
        for (size_t k = 0; k < free_.size(); ++k)
          if (free_[k].last_user == me) i = k;
        std::unique_ptr<T> p = std::move(free_[i].obj);
        free_[i] = std::move(free_.back());
        free_.pop_back();
        return p;
      }
    }
    return std::make_unique<T>();
  }
  void give_back(std::unique_ptr<T> p) {
    if (!p) return;
    const void* me = thread_mark();
    std::lock_guard<std::mutex> lock(mu_);
    free_.push_back(Kept{std::move(p), me});
  }
  size_t kept() const {
    std::lock_guard<std::mutex> lock(mu_);
    return free_.size();
  }

 private:
  struct Kept {
    std::unique_ptr<T> obj;
    const void* last_user;
  };
  // Tells the calling thread from any other alive at the same time.
  static const void* thread_mark() {
    static thread_local char mark;
    return &mark;
  }
  mutable std::mutex mu_;
  std::vector<Kept> free_;
};
