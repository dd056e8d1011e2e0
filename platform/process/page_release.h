// Gives memory whose bytes are no longer needed back to the system while
// the buffer that holds it stays allocated.
#pragma once

#include <cstddef>
#include <cstdint>

// The whole pages inside [p, p + n) read as zero from now on and hold no
// memory until written again. Bytes of partial pages at either end are kept.
void release_pages(uint8_t* p, size_t n);

// Bytes of one system page.
size_t page_bytes();

// Buffers from `mmap_from` bytes up go back to the system when freed, and
// the top of a heap from `trim_from` bytes, down to `keep_at_top` bytes
// (also what a heap grows by beyond the need); the first call decides for
// the process. False where the allocator takes no such setting.
bool give_back_large_buffers(int mmap_from, int trim_from, int keep_at_top);

// n bytes of fresh memory straight from the system, reading as zero, outside
// the allocator's heaps; null when refused. Given back with unmap_pages.
void* map_pages(size_t n);
// Gives back what map_pages(n) returned.
void unmap_pages(void* p, size_t n);

// When the allocator holds more than `above` bytes free in its heaps, the
// pages of that memory, within the heaps as well as at their ends, go back
// to the system. True when they were given back.
bool give_back_free_heap_pages(size_t above);
