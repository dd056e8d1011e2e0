// LZH compression methods behind one table: -lh0- (stored), -lh5-, -lh6-,
// -lh7- (LZ77 + static Huffman blocks). Streaming in both directions; memory
// is bounded by the window and block sizes, never by the data size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Where bytes come from and go to. read returns the bytes read, 0 at the end,
// -1 on error; put returns false on error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual long read(uint8_t* buf, size_t n) = 0;
};
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool put(const uint8_t* data, size_t n) = 0;
};

// Bytes already in memory, read once from the start.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  long read(uint8_t* buf, size_t n) override {
    size_t take = n < size_ - pos_ ? n : size_ - pos_;
    if (take) std::memcpy(buf, data_ + pos_, take);
    pos_ += take;
    return static_cast<long>(take);
  }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

enum class CodecStatus { kOk, kReadError, kWriteError, kDataError };

struct CodecResult {
  CodecStatus status = CodecStatus::kOk;
  uint64_t in_bytes = 0;    // bytes consumed from the source
  uint64_t out_bytes = 0;   // bytes given to the sink
  uint16_t crc = 0;         // CRC-16/ARC of the original (uncompressed) data
};

// Codecs keep no shared state: any number may run at once in different
// threads, and the output depends on the input bytes alone.
struct Method {
  const char* id;           // "-lh5-"
  int dict_bits;            // 0 for -lh0-
  // Compresses all of `in` into `out`; out_bytes is the exact compressed
  // size. The result may be larger than the input (the caller then stores
  // the member as -lh0-); empty input gives no bytes at all.
  CodecResult (*encode)(const Method& m, ByteSource& in, ByteSink& out);
  // Decodes exactly `original_size` bytes from at most `compressed_size`
  // bytes of `in` into `out`. in_bytes may be less than compressed_size: the
  // caller skips the rest of the member. A last match running past the end is
  // cut short (MorphOS LHA writes that). Corrupt or truncated data gives
  // kDataError, never a crash; the CRC is for the caller to compare.
  CodecResult (*decode)(const Method& m, ByteSource& in, uint64_t compressed_size,
                        uint64_t original_size, ByteSink& out);
};

// The method with this five-character id, or null (also for "-lhd-").
const Method* find_method(std::string_view id);

// CRC-16/ARC (poly 0x8005 reflected, init 0, no final xor), continued from crc.
uint16_t crc16_update(uint16_t crc, const uint8_t* data, size_t n);

// The CRC of A followed by B from crc(A), crc(B) and B's length.
uint16_t crc16_combine(uint16_t crc_a, uint16_t crc_b, uint64_t len_b);
