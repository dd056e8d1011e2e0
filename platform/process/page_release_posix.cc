#include "platform/process/page_release.h"

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

size_t page_bytes() {
  static const size_t page = [] {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<size_t>(n) : size_t{4096};
  }();
  return page;
}

void release_pages(uint8_t* p, size_t n) {
  const uintptr_t page = page_bytes();
  uintptr_t from = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
  // Advice only: where it is refused the bytes simply stay.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

bool give_back_large_buffers(int mmap_from, int trim_from, int keep_at_top) {
#if defined(__GLIBC__)
  static const bool set = [&] {
    return mallopt(M_MMAP_THRESHOLD, mmap_from) == 1 && mallopt(M_TRIM_THRESHOLD, trim_from) == 1 &&
           mallopt(M_TOP_PAD, keep_at_top) == 1;
  }();
  return set;
#else
  (void)mmap_from;
  (void)trim_from;
  (void)keep_at_top;
  return false;
#endif
}

void* map_pages(size_t n) {
  if (n == 0) n = 1;
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void unmap_pages(void* p, size_t n) {
  if (p) (void)munmap(p, n == 0 ? 1 : n);
}

bool give_back_free_heap_pages(size_t above) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  // Counting walks the heaps' free lists only; giving back makes a system
  // call for each free stretch, so it is done only when it pays.
  if (mallinfo2().fordblks <= above) return false;
  (void)malloc_trim(0);
  return true;
#else
  (void)above;
  return false;
#endif
}
