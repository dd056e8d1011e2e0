// Moving one member's data: the stored method done here, the others through
// the codec table; sources and sinks over host files.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/common/codec.h"
#include "codec/common/stored_codec.h"
#include "lzh/lzh_header.h"
#include "platform/files/binary_file.h"

constexpr size_t kCopyChunk = 1 << 16;

class FileSource : public ByteSource {
 public:
  explicit FileSource(BinaryReader& f) : f_(f) {}
  long read(uint8_t* buf, size_t n) override { return f_.read(buf, n); }

 private:
  BinaryReader& f_;
};

class FileSink : public ByteSink {
 public:
  explicit FileSink(BinaryWriter& f) : f_(f) {}
  bool put(const uint8_t* data, size_t n) override { return f_.write(data, n); }

 private:
  BinaryWriter& f_;
};

// Discards the bytes (testing a member).
class NullSink : public ByteSink {
 public:
  bool put(const uint8_t*, size_t) override { return true; }
};

// A member's packed bytes read ahead whole, to be decoded elsewhere; a read
// error met on the way comes after the bytes read before it.
struct LoadedData {
  std::vector<uint8_t> bytes;
  bool read_error = false;
};
// Reads at most `packed_size` bytes of `in` (fewer when it ends first).
LoadedData load_packed(ByteSource& in, uint64_t packed_size);

// Gives back what load_packed read, as the archive would have.
class LoadedSource : public ByteSource {
 public:
  explicit LoadedSource(const LoadedData& d) : d_(d) {}
  long read(uint8_t* buf, size_t n) override;

 private:
  const LoadedData& d_;
  size_t at_ = 0;
};

enum class DecodeOutcome { kOk, kUnknownMethod, kDataError, kCrcError, kWriteError, kReadError };

// Decodes a member's data from `in` (its packed bytes) into `out` and checks
// size and CRC.
DecodeOutcome decode_member(const MemberHeader& h, ByteSource& in, ByteSink& out);
const char* decode_outcome_text(DecodeOutcome o);
