// Reads and compresses files on worker threads, handing the results back in
// task order, so the archive's bytes do not depend on the number of threads.
// Each file is made into a member by compress_one (compress_one.h). Memory
// is bounded: each result keeps at most `memory_cap` bytes in memory (the
// rest goes to an anonymous scratch file, member_buffer.h), and workers
// stop running ahead while the waiting results hold 8 MiB. Large files are started first, so that none of them is left
// to finish alone at the end. Workers open their files on descriptor tables
// of their own; only members that may outgrow the memory cap (and so write
// to a scratch file or, through DirectSink, to the archive) are coded on
// threads of the process's table, so the files given to a DirectSink may
// be opened at any time.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "archiver/add/compress_one.h"
#include "archiver/add/member_buffer.h"
#include "archiver/add/result_ring.h"
#include "lzh/member_info.h"
#include "platform/files/binary_file.h"
#include "platform/files/snapshot_input.h"

// The tasks, made when a worker needs one (so that a long list costs no
// second copy of every path).
class TaskList {
 public:
  virtual ~TaskList() = default;
  virtual size_t count() const = 0;
  virtual CompressTask task(size_t i) const = 0;
  virtual uint64_t size_hint(size_t i) const = 0;
  // The header facts of task i's file as it was opened, worked out on the
  // worker's thread so that the writer only writes; null to leave that to
  // the writer.
  virtual std::shared_ptr<const MemberInfo> describe(size_t, const SnapshotInfo&) const {
    return nullptr;
  }
};

// Called on the writer's thread when the result it waits for is still being
// encoded, with what the open found: the archive to send the output to (a
// placeholder header already written), or null to let it be buffered.
using DirectSink = std::function<BinaryWriter*(const SnapshotInfo& info)>;

class ChunkPool;
class TwinThread;

class ParallelCompressor {
 public:
  // threads <= 1 compresses on the caller's thread inside take_next. With
  // `open_list` the list grows while the work goes on: one thread appends
  // to `tasks` and hands the new ones over with more_tasks(), and says
  // no_more_tasks() at the end; workers only ever read tasks handed over.
  ParallelCompressor(const TaskList& tasks, int threads, Host& host, std::string scratch_dir,
                     size_t memory_cap = kMemberMemoryCap, bool open_list = false);
  ~ParallelCompressor();
  ParallelCompressor(const ParallelCompressor&) = delete;
  ParallelCompressor& operator=(const ParallelCompressor&) = delete;
  void more_tasks();
  void no_more_tasks();
  // The next task's result, in order. Call at most once per task. With
  // `direct`, output still being made may go straight to the archive; the
  // result's data is then attached().
  CompressResult take_next(const DirectSink& direct = nullptr);
  // False when every task is encoded on the thread that takes it.
  bool has_workers() const { return !workers_.empty(); }

 private:
  struct BigTask {
    uint64_t size;
    size_t idx;
    // Largest first; of equal ones the earlier.
    bool operator<(const BigTask& o) const { return size != o.size ? size < o.size : idx > o.idx; }
  };
  // One worker; a twin (below) takes the members it may not.
  void work();
  // Under mu_: takes in the tasks appended since the last call.
  void take_in_locked();
  // Under mu_: the next task to start, if one may start now.
  bool pick(size_t* idx);
  const TaskList& tasks_;
  size_t count_;
  Host& host_;
  std::string scratch_dir_;
  size_t memory_cap_;
  size_t waiting_bytes_ = 0;
  std::vector<bool> started_;
  size_t started_count_ = 0;
  std::vector<BigTask> big_;    // large tasks not started, a heap
  bool closed_ = true;
  size_t big_ahead_ = 0;        // large tasks started and not yet taken
  size_t chunked_running_ = 0;  // chunked ones started and not yet done
  size_t max_chunks_ = 0;       // the pool's chunks in hand, until widened
  bool widened_ = false;        // all is started: the pool holds more
  std::mutex mu_;
  std::condition_variable work_cv_;   // workers wait here for a task
  std::condition_variable done_cv_;   // the writer waits here for its result
  size_t held_back_ = 0;              // workers waiting only for the writer to take
  size_t in_flight_ = 0;              // tasks started by workers and not yet handed in
  bool writer_waiting_ = false;       // the writer sleeps on done_cv_
  size_t next_task_ = 0;
  size_t next_take_ = 0;
  bool stop_ = false;
  // Finished and not yet taken: a few thousand at most, however long the
  // list.
  ResultRing done_;
  // Taken by the writer in one go under mu_ and handed out one by one.
  std::deque<CompressResult> batch_;
  struct Encoding {
    SnapshotInfo info;
    std::shared_ptr<MemberBuffer> buf;
  };
  std::unordered_map<size_t, Encoding> encoding_;   // large outputs in the making
  // Every large member's chunks are coded here, declared before the
  // workers so that it outlives them.
  std::unique_ptr<ChunkPool> chunks_;
  // Workers open and close files on descriptor tables of their own, so as
  // not to queue on one lock. A member whose output may outgrow the memory
  // cap (a scratch file, or the archive itself) is coded instead on a twin,
  // a thread of the shared table, while the worker waits. The twins are
  // shared, and fewer than the workers unless these would idle for want of
  // one: each thread that codes keeps a heap of its own with a coder's
  // memory in it, and a twin per worker made those heaps half of a run's
  // peak. Tasks that need one start only while one is free (see pick).
  std::vector<std::unique_ptr<TwinThread>> twins_;
  size_t twins_made_ = 0;              // under mu_: twins_ in use, the first ones
  bool short_of_twins_ = false;        // pick found only tasks that need a twin
  void add_twin_locked();
  std::vector<size_t> free_twins_;     // under mu_
  std::condition_variable twin_cv_;    // a twin was given back
  bool needs_twin(size_t idx) const;
  // Under mu_ (held by `lock`): a free twin, waiting for one if need be.
  size_t take_twin_locked(std::unique_lock<std::mutex>& lock);
  std::vector<std::thread> workers_;
};

// Worker count: LHA_THREADS when set to a number >= 1, else the CPUs this
// process may run on, both as `host` tells them.
int compressor_threads(Host& host);
