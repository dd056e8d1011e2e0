// Where a member's encoder writes until the archive takes the bytes. Its
// memory is bounded by the cap it is given; the rest spills to an anonymous
// scratch file (BinaryWriter::create_scratch) in the folder given.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "codec/common/codec.h"
#include "platform/files/binary_file.h"

// The memory cap of one member's buffer, unless told otherwise.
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
