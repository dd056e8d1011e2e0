// One file made into one member's data: opened once as it is at that moment
// (platform/files/snapshot_input.h), read only up to the size it had then,
// compressed, or stored when it does not shrink. The bytes of a member
// depend on the file alone, never on the thread or the pool that coded it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archiver/add/member_buffer.h"
#include "codec/common/codec.h"
#include "codec/compress/parallel_encode.h"
#include "lzh/member_info.h"
#include "platform/files/snapshot_input.h"

// Members of two chunks or more are cut into chunks coded side by side;
// the cuts depend on the data alone, so every thread count gives one archive.
constexpr uint64_t kChunkedMember = 2 * kParallelChunkBytes;

struct CompressTask {
  std::string host_path;
  const Method* method = nullptr;   // null: store the bytes as they are
  uint64_t size_hint = 0;           // size when listed; orders the large ones first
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
