/*
 * Builds a new archive under a scratch name, one member after another, and puts it in place of the
 * old one in finish(). Members are copied unchanged, written as a header alone, written with sizes
 * known beforehand, or streamed behind a placeholder header that is rewritten afterwards. A failed
 * write sets failed_, which stays set, so finish() then discards the output instead of committing
 * it.
 */
#include "lzh/archive_writer.h"

#include <vector>

#include "lzh/archive_lock.h"
#include "lzh/lzh_header.h"
#include "lzh/member_decode.h"

namespace {

// Fills in what the member kinds share; method, sizes and checksum are left to the caller.
NewMemberHeader header_for(const MemberInfo& m) {
  NewMemberHeader h;
  h.mtime = m.mtime;
  h.attr = m.attr;
  h.dir = m.name.dir;
  h.name = m.name.name;
  h.host_path = m.host_path;
  h.has_unix_mode = m.has_unix_mode;
  h.unix_mode = m.unix_mode;
  h.link_target = m.link_target;
  return h;
}

bool write_string(BinaryWriter& out, const std::string& s) {
  return out.write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

}  // namespace

// The caller should hold the archive's ArchiveLock, since acquiring that lock deletes any file
// under this scratch name.
std::unique_ptr<ArchiveWriter> ArchiveWriter::create(Host& host, const std::string& archive_host_path) {
  std::unique_ptr<BinaryWriter> f = BinaryWriter::create_replacing(
      host, archive_host_path, ArchiveLock::scratch_path(archive_host_path), kNewArchiveMode);
  if (!f) return nullptr;
  return std::unique_ptr<ArchiveWriter>(new ArchiveWriter(std::move(f)));
}

bool ArchiveWriter::copy_member(BinaryReader& old, uint64_t from, uint64_t to) {
  if (failed_ || !old.seek(from)) return !(failed_ = true);
  std::vector<uint8_t> buf(kCopyChunk);
  for (uint64_t at = from; at < to;) {
    size_t want = to - at < buf.size() ? static_cast<size_t>(to - at) : buf.size();
    long r = old.read_full(buf.data(), want);
    // A short read counts as failure too: the range must lie wholly in the old archive, or a cut
    // member would be copied.
    if (r != static_cast<long>(want) || !out_->write(buf.data(), want)) return !(failed_ = true);
    at += want;
  }
  return true;
}

bool ArchiveWriter::add_directory(const MemberInfo& m) {
  NewMemberHeader h = header_for(m);
  h.method = "-lhd-";
  // A directory entry carries its whole path in the directory extension.
  h.dir = m.name.path();
  h.name.clear();
  h.attr = kAttrDirectory;
  std::string bytes = encode_level2_header(h);
  if (bytes.empty() || !write_string(*out_, bytes)) return !(failed_ = true);
  return true;
}

bool ArchiveWriter::add_special(const MemberInfo& m) {
  NewMemberHeader h = header_for(m);
  // A link's target travels in the header, so neither case writes data after it.
  h.method = m.link_target.empty() ? "-lh0-" : "-lhd-";
  std::string bytes = encode_level2_header(h);
  if (bytes.empty() || !write_string(*out_, bytes)) return !(failed_ = true);
  return true;
}

AddOutcome ArchiveWriter::add_compressed(const MemberInfo& m, const char* method, const CodecResult& r,
                                         uint64_t packed_size, const std::function<bool(BinaryWriter&)>& write_data) {
  NewMemberHeader h = header_for(m);
  h.method = method;
  h.packed_size = packed_size;
  h.original_size = r.in_bytes;
  h.crc = r.crc;
  h.wide_sizes = r.in_bytes > kMax32BitSize;
  std::string bytes = encode_level2_header(h);
  // Nothing has been written yet, so failed_ stays clear and the archive can still take other
  // members.
  if (bytes.empty()) return AddOutcome::kTooLarge;
  if (!write_string(*out_, bytes) || !write_data(*out_)) {
    failed_ = true;
    return AddOutcome::kWriteError;
  }
  return AddOutcome::kOk;
}

// On success the caller writes the packed data to *out, which the archive writer still owns, then
// calls end_streamed() or cancel_streamed().
bool ArchiveWriter::begin_streamed(const MemberInfo& m, const char* method, uint64_t expected_size,
                                   BinaryWriter** out) {
  if (failed_) return false;
  streamed_ = header_for(m);
  streamed_.method = method;
  // The width of the size fields must be settled now, from the expected size, because it affects
  // the header's length and the data follows directly.
  streamed_.wide_sizes = expected_size > kMax32BitSize;
  std::string placeholder = encode_level2_header(streamed_);
  if (placeholder.empty()) return false;
  streamed_start_ = out_->position();
  streamed_header_size_ = placeholder.size();
  if (!write_string(*out_, placeholder)) {
    failed_ = true;
    return false;
  }
  *out = out_.get();
  return true;
}

AddOutcome ArchiveWriter::end_streamed(const CodecResult& r, uint64_t packed_size) {
  streamed_.packed_size = packed_size;
  streamed_.original_size = r.in_bytes;
  streamed_.crc = r.crc;
  // The size fields keep the width the placeholder had; they differ from a
  // buffered member's only for a file that shrank past 4 GiB while read.
  std::string final_header = encode_level2_header(streamed_);
  // Only a header of exactly the placeholder's length can be patched in: a longer one would
  // overwrite the first data bytes, a shorter one would leave stale bytes before them.
  if (final_header.size() != streamed_header_size_ ||
      !out_->write_at(streamed_start_, reinterpret_cast<const uint8_t*>(final_header.data()), final_header.size())) {
    failed_ = true;
    return AddOutcome::kWriteError;
  }
  return AddOutcome::kOk;
}

void ArchiveWriter::cancel_streamed(bool write_failed) {
  // Rewinding to where the placeholder began drops it along with the data, so the next member
  // starts there. After a failed write no rewind is tried and the whole archive is given up.
  if (write_failed || !out_->rewind_to(streamed_start_)) failed_ = true;
}

bool ArchiveWriter::finish() {
  const uint8_t end_mark = 0;
  // The single zero byte is the end mark. The tests run in order, so an earlier failure means that
  // neither the mark nor the commit is attempted.
  if (failed_ || !out_->write(&end_mark, 1) || !out_->commit()) {
    failed_ = true;
    out_->discard();
    return false;
  }
  return true;
}
