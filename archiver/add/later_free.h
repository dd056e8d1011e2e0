// Results of "a" the writer is done with, freed on a thread of their own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archiver/add/parallel_compress.h"

// The results the writer is done with, freed on a thread of their own: they
// were made on the workers' heaps, and freeing them on the writer queued it
// behind the workers' own allocations, member after member. Only small
// results wait, a bounded number of bytes of them; the rest go at once.
// The thread also gives the heaps' free memory back to the system from
// time to time, when there is much of it.
class LaterFree {
 public:
  // Without `threaded`, drop() leaves every result to its owner.
  explicit LaterFree(bool threaded);
  // Frees what still waits, then ends the thread.
  ~LaterFree();
  LaterFree(const LaterFree&) = delete;
  LaterFree& operator=(const LaterFree&) = delete;

  // Takes r's bytes and member facts to be freed later, when they are small.
  void drop(CompressResult&& r);

 private:
  static constexpr size_t kBatch = 64;
  static constexpr size_t kMaxOne = 64 << 10;
  static constexpr size_t kPerResult = 256;   // the records around the bytes
  static constexpr size_t kMaxBatchBytes = 256 << 10;
  struct Dead {
    std::shared_ptr<MemberBuffer> data;
    std::shared_ptr<const MemberInfo> member;
  };

  void hand_over();
  void run();

  std::vector<Dead> batch_;   // the writer's
  size_t batch_bytes_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Dead> pending_;
  bool stop_ = false;
  std::thread thread_;
};
