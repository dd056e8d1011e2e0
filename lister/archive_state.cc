#include "lister/archive_state.h"

#include <algorithm>
#include <memory>

#include "lzh/archive_reader.h"
#include "lzh/lzh_header.h"

namespace {

constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kPermMask = 07777;
constexpr uint32_t kRegularType = 0100000;

// 128-bit FNV-1a: two names never share a record in practice, and the
// attributes are compared as well.
void hash128(std::string_view s, uint64_t* hi, uint64_t* lo) {
  unsigned __int128 h = (static_cast<unsigned __int128>(0x6C62272E07BB0142ull) << 64) | 0x62B821756295C58Dull;
  const unsigned __int128 prime = (static_cast<unsigned __int128>(1) << 88) | 0x13Bu;
  for (unsigned char c : s) {
    h ^= c;
    h *= prime;
  }
  *hi = static_cast<uint64_t>(h >> 64);
  *lo = static_cast<uint64_t>(h);
}

uint64_t hash64(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// 0 stays "no link".
uint64_t link_hash(std::string_view target) { return hash64(target) | 1; }

bool key_less(uint64_t ahi, uint64_t alo, uint64_t bhi, uint64_t blo) { return ahi != bhi ? ahi < bhi : alo < blo; }

}  // namespace

ArchiveState::Load ArchiveState::load(const std::string& host_path, std::string* why) {
  entries_.clear();
  EntryStat st{};
  if (!host_stat(host_path, true, &st)) return Load::kNone;
  archive_mtime_ns_ = st.mtime_ns;
  std::unique_ptr<ArchiveReader> r = ArchiveReader::open(host_path);
  if (!r) {
    *why = "cannot be read";
    return Load::kDamaged;
  }
  Load result = Load::kRead;
  for (;;) {
    MemberHeader h;
    std::string reason;
    HeaderStatus hs = r->next(&h, &reason);
    if (hs == HeaderStatus::kEnd) break;
    if (hs != HeaderStatus::kOk) {
      *why = reason.empty() ? "read error" : reason;
      result = Load::kDamaged;
      break;
    }
    Entry e{};
    std::string_view path = h.path;
    if (is_symlink_member(h)) {
      const size_t bar = link_target_bar(h);
      std::string_view target;
      if (bar != std::string::npos) {
        target = path.substr(bar + 1);
        path = path.substr(0, bar);
      }
      // The exact host target travels beside a stand-in, as names do.
      const size_t host_bar = h.host_path.find('|');
      if (host_bar != std::string::npos) target = std::string_view(h.host_path).substr(host_bar + 1);
      e.link = link_hash(target);
    }
    const std::string joined = joined_dos_path(path);
    hash128(name_key(joined), &e.key_hi, &e.key_lo);
    e.exact = static_cast<uint32_t>(hash64(joined));
    e.size = static_cast<int64_t>(h.original_size);
    e.mtime = h.mtime;
    if (h.has_unix_mode) {
      e.mode = (h.unix_mode & (kTypeMask | kPermMask)) | kCompleteMode;
      // Writers that store permission bits only mean a file.
      if ((e.mode & kTypeMask) == 0) e.mode |= is_directory_method(h.method) ? 0040000 : kRegularType;
    } else {
      e.mode = is_directory_method(h.method) ? 0040000 : kRegularType;
    }
    entries_.push_back(e);
  }
  if (result == Load::kRead && !r->saw_end_mark()) {
    *why = "it has no end mark";
    result = Load::kDamaged;
  }
  if (result == Load::kRead && r->bytes_after_end() > 0) {
    ArchiveReader::Trailing t = r->scan_after_end();
    if (t.kind != ArchiveReader::Trailing::kNothing || t.read_error) {
      *why = "members follow its end mark";
      result = Load::kDamaged;
    }
  }
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return key_less(a.key_hi, a.key_lo, b.key_hi, b.key_lo);
  });
  return result;
}

bool ArchiveState::matches(const Entry& e, const EntryStat& live, uint64_t link) const {
  if (e.size != live.size || e.mtime != live.mtime || e.link != link) return false;
  const uint32_t live_type = link != 0 ? 0120000 : (live.mode & kTypeMask);
  if ((e.mode & kTypeMask) != live_type) return false;
  if (e.mode & kCompleteMode) return (e.mode & kPermMask) == (live.mode & kPermMask);
  // Nothing in the member shows a mode change: the file's status decides.
  return live.ctime_ns < archive_mtime_ns_;
}

bool ArchiveState::holds(const std::string& line, const EntryStat& live, const std::string* link_target) {
  if (entries_.empty()) return false;
  StoredName name;
  std::string why;
  // A name "a" cannot store is taken, for "a" to name it.
  if (!input_stored_name(line, true, &check_, &name, &why)) return false;
  const std::string joined = name.path();
  uint64_t hi, lo;
  hash128(name_key(joined), &hi, &lo);
  auto first = std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(hi, lo),
                                [](const Entry& e, const std::pair<uint64_t, uint64_t>& k) {
                                  return key_less(e.key_hi, e.key_lo, k.first, k.second);
                                });
  auto last = first;
  while (last != entries_.end() && last->key_hi == hi && last->key_lo == lo) ++last;
  if (first == last) return false;
  const uint64_t link = link_target ? link_hash(*link_target) : 0;
  const uint32_t exact = static_cast<uint32_t>(hash64(joined));
  for (auto it = first; it != last; ++it) {
    if (it->exact == exact) return matches(*it, live, link);
  }
  // Only names that differ in case: "a" replaces one of them, so all must
  // show the file as it is.
  for (auto it = first; it != last; ++it) {
    if (!matches(*it, live, link)) return false;
  }
  return true;
}
