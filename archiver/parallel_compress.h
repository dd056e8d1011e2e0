// Compresses files on worker threads, handing the results back in task
// order, so the archive's bytes do not depend on the number of threads.
// Memory is bounded: each result keeps at most `memory_cap` bytes in memory
// (the rest goes to an anonymous scratch file), and workers stop running
// ahead while the waiting results hold 64 MiB. Large files are started
// first, so that none of them is left to finish alone at the end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archiver/codec/codec.h"
#include "platform/binary_file.h"

constexpr size_t kMemberMemoryCap = 1 << 20;

// A member's compressed bytes: memory first, then a scratch file.
class MemberBuffer : public ByteSink {
 public:
  // Output that reaches `give_up_at` bytes stops the encoder (put fails).
  MemberBuffer(size_t memory_cap, std::string scratch_dir, uint64_t give_up_at);
  bool put(const uint8_t* data, size_t n) override;
  bool gave_up() const { return gave_up_; }
  bool scratch_failed() const { return scratch_failed_; }
  uint64_t size() const { return size_; }
  size_t memory_bytes() const { return mem_.size(); }
  // Writes all bytes to `out`.
  bool drain_to(BinaryWriter& out);

 private:
  size_t cap_;
  std::string scratch_dir_;
  uint64_t give_up_at_;
  uint64_t size_ = 0;
  bool gave_up_ = false;
  bool scratch_failed_ = false;
  std::vector<uint8_t> mem_;
  std::unique_ptr<BinaryWriter> scratch_;
};

struct CompressTask {
  std::string host_path;
  const Method* method = nullptr;
  uint64_t size_hint = 0;   // expected size; output this long is not worth it
};

struct CompressResult {
  enum Outcome { kCompressed, kStore, kUnreadable, kReadError, kScratchError };
  Outcome outcome = kUnreadable;
  CodecResult codec;                    // kCompressed: sizes and CRC
  std::unique_ptr<MemberBuffer> data;   // kCompressed: the bytes
};

// One task, on the calling thread.
CompressResult compress_one(const CompressTask& t, const std::string& scratch_dir, size_t memory_cap);

class ParallelCompressor {
 public:
  // threads <= 1 compresses on the caller's thread inside take_next.
  ParallelCompressor(std::vector<CompressTask> tasks, int threads, std::string scratch_dir,
                     size_t memory_cap = kMemberMemoryCap);
  ~ParallelCompressor();
  ParallelCompressor(const ParallelCompressor&) = delete;
  ParallelCompressor& operator=(const ParallelCompressor&) = delete;
  // The next task's result, in order. Call at most once per task.
  CompressResult take_next();

 private:
  void work();
  // Under mu_: the next task to start, if one may start now.
  bool pick(size_t* idx);
  std::vector<CompressTask> tasks_;
  std::string scratch_dir_;
  size_t memory_cap_;
  size_t waiting_bytes_ = 0;
  std::vector<bool> started_;
  size_t started_count_ = 0;
  std::vector<size_t> big_;   // large tasks, largest first
  size_t next_big_ = 0;
  size_t big_ahead_ = 0;      // large tasks started and not yet taken
  std::mutex mu_;
  std::condition_variable cv_;
  size_t next_task_ = 0;
  size_t next_take_ = 0;
  bool stop_ = false;
  std::vector<std::unique_ptr<CompressResult>> done_;
  std::vector<std::thread> workers_;
};

// Worker count: LHA_THREADS when set to a number >= 1, else the cores.
int compressor_threads();
