// Threads that code the chunks of members being compressed in parallel
// (parallel_encode.h cuts the members and joins the chunks' bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "codec/common/codec.h"
#include "codec/compress/uninit_allocator.h"

// Bytes left as they are when a vector grows over them: a chunk is read
// over them at once, and clearing a megabyte first is wasted work.
using ChunkBytes = std::vector<uint8_t, UninitAllocator<uint8_t>>;

// One chunk of a member, coded as whole blocks after the window before it.
struct ChunkJob {
  const Method* method = nullptr;
  uint64_t rank = 0;  // the member's; of equal ranks the earlier chunk goes first
  uint64_t seq = 0;
  ChunkBytes data;  // window before the chunk, then the chunk
  size_t prime = 0;
  bool last = false;
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  uint16_t crc = 0;
  bool done = false;

  // Codes data[prime..) into out, bits and crc. With `give_back` data
  // keeps its size but its pages are given back to the system as they are
  // coded (they read as zero after); else it is left as it was.
  void run(bool give_back = false);
};

// The chunks of every member being coded at one time, coded by the pool's
// threads and by any thread that calls help(): a member that starts while
// others are coded gets the same threads, not what is left of them. Chunks
// of a lower rank go first. The pool has `threads` threads of its own, and
// one more for each member of the most it has coded at one time, since the
// caller of encode_parallel only reads and joins. `max_chunks` bounds the chunks
// handed over and not yet joined, over all members. `wake`, when set, is
// called (without the pool's lock) whenever a chunk is queued, for helpers
// that sleep elsewhere; one helper woken is enough for one chunk.
// A few chunks' input buffers go back to the pool when they are coded, and
// are read into again while some member is being coded: fresh megabytes for
// every chunk cost the reader a page fault per page. They are freed when
// the last member ends, so a pool that is idle holds none.
class ChunkPool {
 public:
  // With `give_back_inputs` each chunk's input pages go back to the system
  // as the chunk is coded, unless one member is all that is left once the
  // pool is widened: less memory where members are coded beside other
  // work; the reader then faults in fresh pages for every chunk read, which
  // would slow a lone member that only waits on its reader.
  ChunkPool(int threads, size_t max_chunks, std::function<void()> wake = nullptr,
            bool give_back_inputs = false);
  ~ChunkPool();
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  // Codes one queued chunk on the calling thread; false when none waits.
  bool help();
  // Lets `more` chunks more be handed over and not yet joined, from now on:
  // for when nothing but these members is left to do, so that one slow
  // chunk ahead of the others does not hold every thread up.
  void widen(size_t more);
  bool has_queued() const;
  // Input buffers kept for reuse, for tests.
  size_t buffers_kept() const;

 private:
  friend class PoolMember;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Chunks a pool keeps in hand beyond one per coding thread.
constexpr size_t kSpareChunks = 2;
// Input buffers a pool keeps for reuse, at most: enough for a reader that
// keeps up with the coders. Keeping every one ever used held the most of
// them for a member's whole life, on top of everything else at a run's peak.
constexpr size_t kKeptChunkInputs = 4;

// One member's chunks on a pool, from construction to destruction.
class PoolMember {
 public:
  explicit PoolMember(ChunkPool& pool);
  ~PoolMember();
  PoolMember(const PoolMember&) = delete;
  PoolMember& operator=(const PoolMember&) = delete;

  // Takes a slot for one chunk, waiting while there is none; false instead
  // once `mine` (the caller's oldest chunk, if any) is done, as taking that
  // frees a slot.
  bool reserve(const ChunkJob* mine);
  // Gives back the slot of a chunk that is done and taken; frees its output.
  void release(ChunkJob* j);
  // Queues a chunk that holds a slot; the job must outlive its wait().
  void submit(ChunkJob* j);
  void wait(const ChunkJob* j);
  // A job with an empty input buffer of the pool's, if it keeps any.
  std::unique_ptr<ChunkJob> new_job();

 private:
  ChunkPool::Impl& pool_;
};
