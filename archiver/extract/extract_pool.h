// Makes the files of decoded members on a few threads, so that creating,
// writing and naming many small files is not done one at a time. Jobs are
// handed in member order and taken back in that order; jobs for one name
// run on one thread in the order given, so a later member of a name still
// wins. The caller keeps everything else (folders, messages) in order by
// taking back every job before it touches the tree itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/files/extract_dir.h"

struct ExtractJob {
  std::shared_ptr<ExtractFolder> folder;
  std::string name;
  std::vector<uint8_t> data;   // the member's checked bytes
  int64_t mtime = 0;
  bool has_mode = false;
  uint32_t perms = 0;
  // Results.
  bool created = false;        // else `status` says why not
  bool written = false;        // the bytes are in (when created)
  ExtractStatus status = ExtractStatus::kOk;
};

class ExtractPool {
 public:
  explicit ExtractPool(int threads);
  ~ExtractPool();   // finishes the jobs handed in
  ExtractPool(const ExtractPool&) = delete;
  ExtractPool& operator=(const ExtractPool&) = delete;

  // True when another job may be handed in without waiting for the oldest.
  bool has_room() const;
  void submit(std::unique_ptr<ExtractJob> job, const std::string& lane_key);
  // The oldest job handed in and not taken back: waits for it when `wait`,
  // else null while it runs. Null when none is left.
  std::unique_ptr<ExtractJob> take(bool wait);
  bool empty() const { return order_.empty(); }

 private:
  struct Lane {
    std::deque<ExtractJob*> jobs;
    std::condition_variable cv;
  };
  struct Slot {
    std::unique_ptr<ExtractJob> job;
    bool done = false;
  };
  void run(size_t lane);
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::deque<std::shared_ptr<Slot>> order_;   // the caller's thread only
  uint64_t bytes_ = 0;                        // data held by jobs not taken back
  std::mutex mu_;
  std::condition_variable done_cv_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
  std::unordered_map<ExtractJob*, std::shared_ptr<Slot>> slots_;
};
