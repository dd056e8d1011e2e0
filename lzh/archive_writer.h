// Writes a new archive into a new file beside its final name, without a
// name while it is written where the host allows it; finish() adds the end
// mark, flushes, gives it the archive's scratch name and renames it over
// the old archive. Until then (and after any failure) the old archive is
// untouched and nothing is left beside it; a kill can leave only the
// scratch file, which the next ArchiveLock holder removes. The caller holds
// the archive's ArchiveLock from before it reads the old archive until
// finish() returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "codec/common/codec.h"
#include "lzh/lzh_header.h"
#include "lzh/member_info.h"
#include "lzh/member_name.h"
#include "platform/files/binary_file.h"

// A new archive may hold private files: its owner alone may read it.
constexpr uint32_t kNewArchiveMode = 0600;

enum class AddOutcome { kOk, kSourceError, kSourceChanged, kTooLarge, kWriteError };

class ArchiveWriter {
 public:
  static std::unique_ptr<ArchiveWriter> create(Host& host, const std::string& archive_host_path);
  // The new archive keeps the permissions of the one it replaces (else it
  // gets kNewArchiveMode, whatever the umask).
  void keep_mode(uint32_t mode) { out_->set_mode(mode); }

  // Copies an existing member (header and data) unchanged.
  bool copy_member(BinaryReader& old, uint64_t from, uint64_t to);
  bool add_directory(const MemberInfo& m);
  // A member without data whose Unix mode says what it is: a symbolic link
  // (-lhd-, its target after the name, as Unix writers store one) or a
  // FIFO (-lh0-, size 0).
  bool add_special(const MemberInfo& m);
  // Writes a compressed result: the header, then `write_data` writes the
  // `packed_size` bytes of packed data to the archive.
  AddOutcome add_compressed(const MemberInfo& m, const char* method, const CodecResult& r, uint64_t packed_size,
                            const std::function<bool(BinaryWriter&)>& write_data);
  // A member whose data is written straight after its header as it is
  // made: begin_streamed writes a placeholder header (false when the member
  // cannot be stored, nothing written then) and hands out the file to write
  // the data to; end_streamed fills the header in with what was written
  // (the same bytes add_compressed would give); cancel_streamed takes the
  // member out again. Nothing else may be written in between.
  bool begin_streamed(const MemberInfo& m, const char* method, uint64_t expected_size, BinaryWriter** out);
  AddOutcome end_streamed(const CodecResult& r, uint64_t packed_size);
  void cancel_streamed(bool write_failed);
  // End mark, flush, rename. False when anything failed (nothing replaced).
  bool finish();
  bool failed() const { return failed_; }
  // After a failure: whether the disk or quota was full, and the file that
  // was being written (the new archive beside the old one).
  bool out_of_room() const { return out_->out_of_room(); }
  const std::string& target() const { return out_->target(); }

 private:
  explicit ArchiveWriter(std::unique_ptr<BinaryWriter> f) : out_(std::move(f)) {}
  std::unique_ptr<BinaryWriter> out_;
  bool failed_ = false;
  // The member begun by begin_streamed.
  NewMemberHeader streamed_;
  uint64_t streamed_start_ = 0;
  size_t streamed_header_size_ = 0;
};
