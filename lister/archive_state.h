// What the archive a run updates already holds: one record per member read
// from its headers (data skipped), so that the lister can take the files the
// archive does not hold as they are now, whatever their dates.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "lzh/input_name.h"
#include "platform/files/dir_scan.h"

class ArchiveState {
 public:
  enum class Load {
    kNone,     // no such file: a new archive, the date window alone decides
    kRead,     // every member read
    kDamaged,  // the members before the damage read; *why says where
  };
  Load load(Host& host, const std::string& host_path, std::string* why);

  // Whether the archive holds the file that the list line folder+name names
  // (its stored name found by the rule "a" uses, with folder names) as
  // `live` shows it: a member of that name (else every member whose name
  // differs only in case) with the same size, time, type and permission bits
  // and link target (`link_target`, null for no link). A member without the
  // Unix mode extension cannot show its mode: the file counts as held only
  // when its status has not changed since the archive was written.
  bool holds(std::string_view folder, std::string_view name, const EntryStat& live,
             const std::string* link_target);

  size_t members() const { return entries_.size(); }
  // What the records take, without the containers' own bookkeeping.
  static constexpr size_t record_bytes();

 private:
  struct Entry {
    uint64_t key_hi, key_lo;   // 128-bit hash of the name key
    int64_t size;
    int64_t mtime;
    uint64_t link;             // hash of the link target, 0 for no link
    uint32_t mode;             // kCompleteMode set when the Unix mode was stored
    uint32_t exact;            // which letters of the exact stored path are lower case
  };
  static constexpr uint32_t kCompleteMode = 0x80000000u;
  bool matches(const Entry& e, const EntryStat& live, uint64_t link) const;

  // A deque grows without copying what it holds: the peak stays near the
  // records' own size.
  std::deque<Entry> entries_;
  static constexpr size_t kRecordsPerBucket = 4;
  std::vector<uint32_t> buckets_;  // first record of each bucket, and the end
  int bucket_shift_ = 63;
  int64_t archive_mtime_ns_ = 0;
  ListedNames names_;
  std::string path_, key_;
};

constexpr size_t ArchiveState::record_bytes() { return sizeof(Entry); }
