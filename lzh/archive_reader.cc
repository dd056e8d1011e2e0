/*
 * Steps through an archive one header at a time, hands out the current member's packed bytes, and
 * can search what follows the end mark for further members. The position is held as the start and
 * length of the current member's data, and next() derives the following header's offset from their
 * sum, so packed_data() refers to whichever header parsed last. Header parsing, member data and
 * the search all read through read_at(), which takes absolute offsets and keeps one window of file
 * bytes.
 */
#include "lzh/archive_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr const char* kNotAnArchive = "not an LZH archive";
constexpr size_t kWindowBytes = 1 << 17;

// Feeds the header parser from read_at() with a position of its own, so a trial parse elsewhere
// leaves the walk's state alone.
class WindowHeaderInput : public HeaderInput {
 public:
  WindowHeaderInput(ArchiveReader& r, uint64_t at) : r_(r), at_(at) {}
  long read_full(uint8_t* buf, size_t n) override {
    long got = r_.read_at(at_, buf, n);
    if (got > 0) at_ += static_cast<uint64_t>(got);
    return got;
  }

 private:
  ArchiveReader& r_;
  uint64_t at_;
};

}  // namespace

std::unique_ptr<ArchiveReader> ArchiveReader::open(Host& host, const std::string& host_path) {
  std::unique_ptr<BinaryReader> f = BinaryReader::open(host, host_path);
  if (!f) return nullptr;
  return std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(f)));
}

HeaderStatus ArchiveReader::next(MemberHeader* h, std::string* why) {
  // Both fields start at zero, so the first call passes and parses at byte 0. Comparing with the
  // remaining size, not the sum, keeps a huge packed size from wrapping.
  if (data_start_ > file_->size() || packed_ > file_->size() - data_start_) {
    *why = "the last member's data is cut short";
    return HeaderStatus::kTruncated;
  }
  uint64_t at = data_start_ + packed_;
  member_start_ = at;
  WindowHeaderInput in(*this, at);
  HeaderStatus st = read_member_header(in, h, why);
  if (st == HeaderStatus::kTruncated && why->empty()) *why = "the file ends inside a header";
  if (st == HeaderStatus::kEnd) {
    // The parser gives kEnd for a mark and for a plain end of file; only a mark leaves a byte at
    // this offset. With the mark at byte 100 of a 103-byte file, 2 bytes follow it.
    saw_end_mark_ = at < file_->size();
    bytes_after_end_ = saw_end_mark_ ? file_->size() - at - 1 : 0;
    if (members_ == 0) {
      *why = kNotAnArchive;
      st = HeaderStatus::kBad;
    }
  } else if (st != HeaderStatus::kOk && st != HeaderStatus::kReadError) {
    *why = members_ == 0 ? std::string(kNotAnArchive) : "damaged at byte " + std::to_string(at) + " (" + *why + ")";
  }
  if (st != HeaderStatus::kOk) {
    // Emptying the current member makes a repeated call parse the same offset again instead of
    // skipping ahead.
    packed_ = 0;
    data_start_ = at;
    return st;
  }
  ++members_;
  data_start_ = at + h->header_size;
  packed_ = h->packed_size;
  return HeaderStatus::kOk;
}

bool ArchiveReader::valid_header_at(uint64_t at, uint64_t* next) {
  WindowHeaderInput in(*this, at);
  MemberHeader h;
  std::string why;
  if (read_member_header(in, &h, &why) != HeaderStatus::kOk) return false;
  if (!is_known_method_id(reinterpret_cast<const uint8_t*>(h.method.data()))) return false;
  // A level-2 header of ours always carries its CRC; one without it is
  // too weak a sign among random bytes (levels 0 and 1 have their sum).
  if (h.level >= 2 && !h.has_header_crc) return false;
  const uint64_t size = file_->size();
  // The order matters: the header must fit first, or the second subtraction would wrap below zero.
  if (h.header_size > size - at || h.packed_size > size - at - h.header_size) return false;
  *next = at + h.header_size + h.packed_size;
  return true;
}

ArchiveReader::Trailing ArchiveReader::scan_after_end() {
  Trailing t;
  if (!saw_end_mark_ || bytes_after_end_ == 0) return t;
  const uint64_t from = file_->size() - bytes_after_end_;
  const uint64_t size = file_->size();
  // Every header holds its method id at bytes 2 to 6: only where one stands
  // is a full parse tried.
  constexpr size_t kChunk = 1 << 16;
  constexpr size_t kIdBytes = 5;
  constexpr uint64_t kIdOffset = 2;
  std::vector<uint8_t> buf;
  bool remnant = false;
  uint64_t remnant_at = 0;
  for (uint64_t base = from; base + kIdBytes <= size; base += kChunk) {
    // Each chunk reads 4 bytes into the next one, so an id that straddles the boundary is seen
    // whole; the bound on i leaves ids starting in that overlap to the next round.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk + kIdBytes - 1, size - base));
    buf.resize(want);
    long got = read_at(base, buf.data(), want);
    if (got < 0) {
      t.read_error = true;
      return t;
    }
    for (size_t i = 0; i + kIdBytes <= static_cast<size_t>(got) && i < kChunk; ++i) {
      if (buf[i] != '-' || !is_known_method_id(buf.data() + i)) continue;
      const uint64_t id_at = base + i;
      uint64_t next = 0;
      // The header would start 2 bytes before its id, and must not reach back over the end mark.
      if (id_at >= from + kIdOffset && valid_header_at(id_at - kIdOffset, &next)) {
        t.kind = Trailing::kMembers;
        t.at = id_at - kIdOffset;
        t.members = 1;
        while (next < size && valid_header_at(next, &next)) ++t.members;
        return t;
      }
      // Only the first stray id is kept, and the search goes on, because a valid header further
      // along outranks it.
      if (!remnant) {
        remnant = true;
        remnant_at = id_at;
      }
    }
  }
  if (remnant) {
    t.kind = Trailing::kRemnant;
    t.at = remnant_at;
  }
  return t;
}

std::unique_ptr<ByteSource> ArchiveReader::packed_data() {
  return std::make_unique<LimitedSource>(*this, data_start_, packed_);
}

long ArchiveReader::read_at(uint64_t offset, uint8_t* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const uint64_t at = offset + done;
    if (at >= window_start_ && at < window_start_ + window_.size()) {
      size_t k = std::min(n - done, static_cast<size_t>(window_start_ + window_.size() - at));
      std::memcpy(buf + done, window_.data() + (at - window_start_), k);
      done += k;
      continue;
    }
    if (at >= file_->size()) break;
    // Seek on every miss: file() lends out the same reader, so its position may have moved since
    // the last read.
    if (!file_->seek(at)) return -1;
    if (n - done >= kWindowBytes) {  // large reads skip the window
      long got = file_->read_full(buf + done, n - done);
      if (got < 0) return -1;
      done += static_cast<size_t>(got);
      break;
    }
    window_.resize(kWindowBytes);
    long got = file_->read_full(window_.data(), kWindowBytes);
    if (got < 0) {
      // The resized buffer holds no file bytes after a failure; emptying it keeps a later call
      // from serving them as a hit.
      window_.clear();
      return -1;
    }
    window_.resize(static_cast<size_t>(got));
    window_start_ = at;
    // Nothing came although the size promised more; without this the loop would never end.
    if (got == 0) break;
  }
  return static_cast<long>(done);
}

long LimitedSource::read(uint8_t* buf, size_t n) {
  if (left_ == 0) return 0;
  // Clamping to what is left keeps a decoder that asks for more from running into the next header.
  if (n > left_) n = static_cast<size_t>(left_);
  long r = r_.read_at(at_, buf, n);
  if (r > 0) {
    left_ -= static_cast<uint64_t>(r);
    at_ += static_cast<uint64_t>(r);
  }
  return r;
}
