// Walks the members of an archive file: each header in turn, and a source
// for one member's data that never reads past that member. Reads go through
// one read-ahead window, so that small members cost no system call each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/common/codec.h"
#include "lzh/lzh_header.h"
#include "platform/files/binary_file.h"

class ArchiveReader {
 public:
  // Null when the file cannot be opened through `host`.
  static std::unique_ptr<ArchiveReader> open(Host& host, const std::string& host_path);

  // The next member's header. kEnd after the last one; kTruncated when the
  // file ends inside a header or inside the previous member's data; kBad for
  // a header that fails its checks. A file whose first header does not parse
  // (an empty file included) is kBad "not an LZH archive"; a later one is
  // "damaged at byte N (...)", N being where that header starts.
  HeaderStatus next(MemberHeader* h, std::string* why);
  uint64_t member_start() const { return member_start_; }
  uint64_t data_start() const { return data_start_; }
  uint64_t data_end() const { return data_start_ + packed_; }
  uint64_t file_size() const { return file_->size(); }
  // Whether the current member's data lies wholly inside the file.
  bool data_complete() const { return data_start_ <= file_->size() && packed_ <= file_->size() - data_start_; }
  // After next() gave kEnd: whether an end mark closed the archive (else the
  // file simply ended after the last member), and how many bytes follow the
  // end mark.
  bool saw_end_mark() const { return saw_end_mark_; }
  // Headers that parsed so far.
  uint64_t members_read() const { return members_; }
  uint64_t bytes_after_end() const { return bytes_after_end_; }

  // What the bytes after the end mark hold. Only bytes with no trace of a
  // member may be dropped: a stray byte (or a second archive appended) ends
  // the walk early, and what follows it is members, not junk.
  struct Trailing {
    enum Kind {
      kNothing,     // no member header, nor a method id, in them
      kMembers,     // a whole, valid header: `at` is where the first begins
      kRemnant,     // no valid header, but a method id at `at`: a header broken
    } kind = kNothing;
    uint64_t at = 0;
    uint64_t members = 0;  // kMembers: headers in a row from `at`
    bool read_error = false;
  };
  // After next() gave kEnd with an end mark seen.
  Trailing scan_after_end();

  // The current member's data, at most its packed size (less when the file
  // is shorter). Valid until the next call of next().
  std::unique_ptr<ByteSource> packed_data();
  // Up to n bytes of the file at `offset` (fewer only at its end), -1 on a
  // read error.
  long read_at(uint64_t offset, uint8_t* buf, size_t n);
  // Raw bytes of the file, for copying members unchanged.
  BinaryReader& file() { return *file_; }

 private:
  explicit ArchiveReader(std::unique_ptr<BinaryReader> f) : file_(std::move(f)) {}
  std::unique_ptr<BinaryReader> file_;
  uint64_t member_start_ = 0;
  uint64_t data_start_ = 0;
  uint64_t packed_ = 0;
  uint64_t members_ = 0;
  bool saw_end_mark_ = false;
  uint64_t bytes_after_end_ = 0;
  // Whether a whole header that a writer could have made starts at `at`,
  // its data inside the file; *next is where the member after it starts.
  bool valid_header_at(uint64_t at, uint64_t* next);
  std::vector<uint8_t> window_;
  uint64_t window_start_ = 0;
};

// A source that reads at most `limit` bytes of the archive from `offset`.
class LimitedSource : public ByteSource {
 public:
  LimitedSource(ArchiveReader& r, uint64_t offset, uint64_t limit) : r_(r), at_(offset), left_(limit) {}
  long read(uint8_t* buf, size_t n) override;

 private:
  ArchiveReader& r_;
  uint64_t at_;
  uint64_t left_;
};
