// Reads and compresses files on worker threads, handing the results back in
// task order, so the archive's bytes do not depend on the number of threads.
// Each file is opened once, as it is at that moment (platform/snapshot_input.h),
// and read only up to the size it had then. Memory is bounded: each result
// keeps at most `memory_cap` bytes in memory (the rest goes to an anonymous
// scratch file), and workers stop running ahead while the waiting results
// hold 64 MiB. Large files are started first, so that none of them is left
// to finish alone at the end. Workers open their files on descriptor tables
// of their own; only members that may outgrow the memory cap (and so write
// to a scratch file or, through DirectSink, to the archive) are coded on
// threads of the process's table, so the files given to a DirectSink may
// be opened at any time.
#pragma once

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "codec/common/codec.h"
#include "lzh/member_info.h"
#include "platform/files/binary_file.h"
#include "platform/files/snapshot_input.h"

constexpr size_t kMemberMemoryCap = 1 << 20;

// A member's bytes: memory first, then a scratch file; or, once attached
// to the archive, straight into it. put runs on the encoding thread while
// attach may run on the writer's, hence the lock.
class MemberBuffer : public ByteSink {
 public:
  // Output that reaches `give_up_at` bytes stops the encoder (put fails).
  MemberBuffer(size_t memory_cap, Host& host, std::string scratch_dir, uint64_t give_up_at);
  bool put(const uint8_t* data, size_t n) override;
  bool gave_up() const { return gave_up_; }
  bool scratch_failed() const { return scratch_failed_; }
  uint64_t size() const { return size_; }
  size_t memory_bytes() const;
  // Writes all bytes to `out`.
  bool drain_to(BinaryWriter& out);
  // Writes what is held to `out` and sends the rest there as it comes, for
  // a writer that leaves `out` alone until the encoder is done. False (and
  // nothing written) once the encoder gave up or failed; a failed write to
  // `out` fails the encoder.
  bool attach(BinaryWriter& out);
  bool attached() const;

 private:
  bool drain_locked(BinaryWriter& out);
  mutable std::mutex mu_;
  BinaryWriter* direct_ = nullptr;
  size_t cap_;
  Host& host_;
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
  const Method* method = nullptr;   // null: store the bytes as they are
  uint64_t size_hint = 0;           // size when listed; orders the large ones first
};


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

struct CompressResult {
  enum Outcome {
    kCompressed,    // data: the packed bytes
    kStored,        // data: the file's bytes (it did not shrink, or no method)
    kOpenFailed,    // open_status says why
    kIsDirectory,   // a folder now stands there
    kNoData,        // a symbolic link or a FIFO: a member without data
    kReadError,
    kOutputError,   // the output could not be written: its scratch file, or the archive when attached
    kNotHere,       // larger than the caller may take (compress_one's here_up_to): not read
  };
  Outcome outcome = kOpenFailed;
  SnapshotOpen open_status = SnapshotOpen::kError;
  SnapshotInfo info;                    // from the fstat at open
  bool changed = false;                 // modified while it was read
  CodecResult codec;                    // sizes and CRC of what was read
  std::shared_ptr<MemberBuffer> data;
  std::shared_ptr<const MemberInfo> member;  // from TaskList::describe, for a file
  size_t held_bytes = 0;                // counted against the look-ahead bound
};

// Called on the writer's thread when the result it waits for is still being
// encoded, with what the open found: the archive to send the output to (a
// placeholder header already written), or null to let it be buffered.
using DirectSink = std::function<BinaryWriter*(const SnapshotInfo& info)>;

class ChunkPool;

// One task, on the calling thread. A member of two chunks or more is coded
// in chunks on `chunks` when given (before the chunks of a higher `rank`),
// else on the calling thread too.
// `opened`, when set, is told of the output buffer of a member that may
// outgrow the memory cap, before the encoder starts. A file found larger
// than `here_up_to` at open is closed unread (kNotHere).
using OnEncode = std::function<void(const SnapshotInfo& info, const std::shared_ptr<MemberBuffer>& buf)>;
CompressResult compress_one(const CompressTask& t, Host& host, const std::string& scratch_dir, size_t memory_cap,
                            ChunkPool* chunks = nullptr, uint64_t rank = 0,
                            const OnEncode& opened = nullptr, uint64_t here_up_to = UINT64_MAX);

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
  // Worker `i`; its twin (below) takes the members it may not.
  void work(size_t i);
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
  std::mutex mu_;
  std::condition_variable work_cv_;   // workers wait here for a task
  std::condition_variable done_cv_;   // the writer waits here for its result
  size_t held_back_ = 0;              // workers waiting only for the writer to take
  size_t in_flight_ = 0;              // tasks started by workers and not yet handed in
  bool writer_waiting_ = false;       // the writer sleeps on done_cv_
  size_t next_task_ = 0;
  size_t next_take_ = 0;
  bool stop_ = false;
  // Finished and not yet taken: a few thousand at most, however long the list.
  std::unordered_map<size_t, std::unique_ptr<CompressResult>> done_;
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
  // cap (a scratch file, or the archive itself) is coded instead on the
  // worker's twin, a thread of the shared table, while the worker waits.
  class Twin;
  std::vector<std::unique_ptr<Twin>> twins_;
  std::vector<std::thread> workers_;
};

// Worker count: LHA_THREADS when set to a number >= 1, else the CPUs this
// process may run on, both as `host` tells them.
int compressor_threads(Host& host);
