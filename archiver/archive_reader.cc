/*
 * Steps through an archive member by member: next() skips the current member's packed bytes,
 * parses the header that follows and records where its data begins and how long it is.
 * member_data() turns that range into a bounded stream, so it belongs to the latest successful
 * next().
 */
#include "archiver/archive_reader.h"

#include <string>

namespace {

constexpr const char* kNotAnArchive = "not an LZH archive";

class FileHeaderInput : public HeaderInput {
 public:
  explicit FileHeaderInput(BinaryReader& f) : f_(f) {}
  long read_full(uint8_t* buf, size_t n) override { return f_.read_full(buf, n); }

 private:
  BinaryReader& f_;
};

}  // namespace

std::unique_ptr<ArchiveReader> ArchiveReader::open(const std::string& host_path) {
  std::unique_ptr<BinaryReader> f = BinaryReader::open(host_path);
  if (!f) return nullptr;
  return std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(f)));
}

HeaderStatus ArchiveReader::next(MemberHeader* h, std::string* why) {
  // Compared by subtraction because data_start_ + packed_ could wrap for a huge packed size.
  if (data_start_ > file_->size() || packed_ > file_->size() - data_start_) {
    *why = "the last member's data is cut short";
    return HeaderStatus::kTruncated;
  }
  uint64_t at = data_start_ + packed_;
  if (!file_->seek(at)) return HeaderStatus::kReadError;
  member_start_ = at;
  FileHeaderInput in(*file_);
  HeaderStatus st = read_member_header(in, h, why);
  if (st == HeaderStatus::kTruncated && why->empty()) *why = "the file ends inside a header";
  if (st == HeaderStatus::kEnd) {
    saw_end_mark_ = at < file_->size();
    // In a 100-byte file with the mark at 97, 100 - 97 - 1 leaves 2 bytes after it.
    bytes_after_end_ = saw_end_mark_ ? file_->size() - at - 1 : 0;
    if (members_ == 0) {
      *why = kNotAnArchive;
      st = HeaderStatus::kBad;
    }
  } else if (st != HeaderStatus::kOk && st != HeaderStatus::kReadError) {
    *why = members_ == 0 ? std::string(kNotAnArchive) : "damaged at byte " + std::to_string(at) + " (" + *why + ")";
  }
  if (st != HeaderStatus::kOk) {
    // A further call then parses the same place again instead of skipping data.
    packed_ = 0;
    data_start_ = at;
    return st;
  }
  ++members_;
  data_start_ = at + h->header_size;
  packed_ = h->packed_size;
  return HeaderStatus::kOk;
}

std::unique_ptr<ByteSource> ArchiveReader::member_data() {
  file_->seek(data_start_);
  return std::make_unique<LimitedSource>(*file_, packed_);
}

long LimitedSource::read(uint8_t* buf, size_t n) {
  if (left_ == 0) return 0;
  if (n > left_) n = static_cast<size_t>(left_);
  long r = file_.read(buf, n);
  // An early end of file returns 0 just as a finished member does, but leaves left_ above zero.
  if (r > 0) left_ -= static_cast<uint64_t>(r);
  return r;
}
