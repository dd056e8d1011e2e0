#include "archiver/add/compress_one.h"

#include <algorithm>
#include <vector>

#include "codec/compress/chunk_pool.h"
#include "codec/compress/coder_memory.h"
#include "lzh/member_decode.h"

namespace {
// What a member too large for the memory cap keeps in memory before the
// rest goes to its scratch file: large members are started first and wait
// long for their turn, and at a full megabyte each they held most of the
// memory of a run.
constexpr size_t kSpillingMemberMemory = 64u << 10;

// Files up to this size are read into memory once: a small file that does
// not shrink is then stored without being read again.
constexpr uint64_t kSmallFile = 64u << 10;

// A small file's bytes, in a buffer the thread keeps for its next one,
// apart from the heaps (coder_memory.h). Only the threads that take small
// files have one, and taking it needs no lock.
using SmallBytes = PageVector<uint8_t>;
SmallBytes& small_buffer() {
  static thread_local SmallBytes buf;
  return buf;
}

class SnapshotSource : public ByteSource {
 public:
  explicit SnapshotSource(SnapshotInput& f) : f_(f) {}
  long read(uint8_t* buf, size_t n) override { return f_.read(buf, n); }

 private:
  SnapshotInput& f_;
};

CodecResult encode(const Method& m, ByteSource& in, ByteSink& out, uint64_t size, ChunkPool* chunks,
                   uint64_t rank) {
  if (size >= kChunkedMember) {
    return chunks ? encode_parallel(m, in, out, *chunks, rank)
                  : encode_parallel(m, in, out, 1);
  }
  return m.encode(m, in, out);
}
}  // namespace

CompressResult compress_one(const CompressTask& t, Host& host, const std::string& scratch_dir, size_t memory_cap,
                            ChunkPool* chunks, uint64_t rank, const OnEncode& opened, uint64_t here_up_to) {
  CompressResult res;
  std::unique_ptr<SnapshotInput> f;
  res.open_status = SnapshotInput::open(host, t.host_path, &f);
  if (!f) return res;
  res.info = f->info();
  if (res.info.size > here_up_to) {
    res.outcome = CompressResult::kNotHere;
    return res;
  }
  if (res.info.is_dir) {
    res.outcome = CompressResult::kIsDirectory;
    return res;
  }
  if (res.info.is_link || res.info.is_fifo) {
    res.outcome = CompressResult::kNoData;
    return res;
  }
  SnapshotSource file_src(*f);
  const uint64_t size = res.info.size;
  SmallBytes none;
  SmallBytes& small = size <= kSmallFile ? small_buffer() : none;
  if (size <= kSmallFile) {
    // Room for any small file, made once: pages not touched cost nothing.
    if (small.capacity() < kSmallFile) small.reserve(kSmallFile);
    small.resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < small.size()) {
      long n = f->read(small.data() + got, small.size() - got);
      if (n < 0) {
        res.outcome = CompressResult::kReadError;
        return res;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    small.resize(got);
  }
  MemorySource mem_src(small.data(), small.size());
  ByteSource& src = size <= kSmallFile ? static_cast<ByteSource&>(mem_src) : file_src;
  const size_t in_memory = size > memory_cap ? std::min(memory_cap, kSpillingMemberMemory) : memory_cap;
  if (t.method && size > 0) {
    res.data = std::make_shared<MemberBuffer>(in_memory, host, scratch_dir, size);
    if (opened && size > memory_cap) opened(res.info, res.data);
    res.codec = encode(*t.method, src, *res.data, size, chunks, rank);
    if (!res.data->gave_up()) {
      if (res.data->scratch_failed() ||
          (res.codec.status != CodecStatus::kOk && res.codec.status != CodecStatus::kReadError)) {
        res.outcome = CompressResult::kOutputError;
      } else if (res.codec.status == CodecStatus::kReadError) {
        res.outcome = CompressResult::kReadError;
      } else if (res.codec.out_bytes < res.codec.in_bytes) {
        res.outcome = CompressResult::kCompressed;
        res.changed = f->changed();
        return res;
      }
      // Otherwise the file ended early and still did not shrink: stored.
      if (res.outcome != CompressResult::kOpenFailed) {
        res.data.reset();
        return res;
      }
    }
    if (size <= kSmallFile) {
      mem_src = MemorySource(small.data(), small.size());
    } else if (!f->rewind()) {
      res.data.reset();
      res.outcome = CompressResult::kReadError;
      return res;
    }
  }
  res.data = std::make_shared<MemberBuffer>(in_memory, host, scratch_dir, UINT64_MAX);
  res.codec = copy_stored(src, *res.data);
  if (res.codec.status == CodecStatus::kOk) {
    res.outcome = CompressResult::kStored;
    res.changed = f->changed();
    return res;
  }
  res.outcome = res.codec.status == CodecStatus::kReadError ? CompressResult::kReadError
                                                            : CompressResult::kOutputError;
  res.data.reset();
  return res;
}
