// Runs the work of reading members (decoding, checking, making files) on a
// few threads while the caller keeps everything the user sees in member
// order. Jobs are handed in member order and taken back in that order.
// Jobs that share a key never run at once and run in the order given: an
// extraction keys a file by its folder, so a later member of a name still
// wins and no two threads fight over one folder's lock. A job with no key
// runs wherever a thread is free, the oldest waiting job first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class PoolJob {
 public:
  virtual ~PoolJob() = default;
  virtual void run() = 0;
  // Memory the job holds while it waits, for the pool's bound.
  uint64_t bytes = 0;
};

class ExtractPool {
 public:
  explicit ExtractPool(int threads);
  ~ExtractPool();   // finishes the jobs handed in
  ExtractPool(const ExtractPool&) = delete;
  ExtractPool& operator=(const ExtractPool&) = delete;

  // True when another job may be handed in without waiting for the oldest.
  bool has_room() const;
  // An empty key: the job is ordered against no other.
  void submit(std::unique_ptr<PoolJob> job, const std::string& key);
  // The oldest job handed in and not taken back: waits for it when `wait`,
  // else null while it runs. Null when none is left.
  std::unique_ptr<PoolJob> take(bool wait);
  bool empty() const { return order_.empty(); }

 private:
  struct Slot {
    std::unique_ptr<PoolJob> job;
    uint64_t seq = 0;
    std::string key;
    bool done = false;
  };
  struct Queue {
    std::deque<Slot*> slots;
    bool busy = false;
  };
  using Ready = std::pair<uint64_t, std::string>;   // the oldest job's seq, its key
  void run();

  std::deque<std::unique_ptr<Slot>> order_;   // the caller's thread only
  uint64_t bytes_ = 0;                        // held by jobs not taken back
  uint64_t next_seq_ = 0;
  std::mutex mu_;
  std::condition_variable work_cv_, done_cv_;
  std::unordered_map<std::string, Queue> queues_;
  std::priority_queue<Ready, std::vector<Ready>, std::greater<Ready>> ready_;
  bool stop_ = false;
  bool caller_waits_ = false;
  std::vector<std::thread> threads_;
};
