#include "lister/archive_state.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "lzh/archive_reader.h"
#include "lzh/lzh_header.h"

namespace {

constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kPermMask = 07777;
constexpr uint32_t kRegularType = 0100000;

uint64_t rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

uint64_t fmix(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdull;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ull;
  k ^= k >> 33;
  return k;
}

// A 128-bit hash of eight bytes a step (two lanes mixed as MurmurHash3
// does): two names never share a record in practice, and the attributes
// are compared as well.
void hash128(std::string_view s, uint64_t* hi, uint64_t* lo) {
  constexpr uint64_t c1 = 0x87c37b91114253d5ull, c2 = 0x4cf5ad432745937full;
  uint64_t h1 = 0x9E3779B97F4A7C15ull, h2 = 0xC2B2AE3D27D4EB4Full;
  size_t i = 0;
  for (; i + 16 <= s.size(); i += 16) {
    uint64_t k1, k2;
    std::memcpy(&k1, s.data() + i, 8);
    std::memcpy(&k2, s.data() + i + 8, 8);
    h1 ^= rotl(k1 * c1, 31) * c2;
    h1 = (rotl(h1, 27) + h2) * 5 + 0x52dce729;
    h2 ^= rotl(k2 * c2, 33) * c1;
    h2 = (rotl(h2, 31) + h1) * 5 + 0x38495ab5;
  }
  uint8_t tail[16] = {};
  if (s.size() > i) std::memcpy(tail, s.data() + i, s.size() - i);
  uint64_t k1, k2;
  std::memcpy(&k1, tail, 8);
  std::memcpy(&k2, tail + 8, 8);
  h1 ^= rotl(k1 * c1, 31) * c2;
  h2 ^= rotl(k2 * c2, 33) * c1;
  h1 ^= s.size();
  h2 ^= s.size();
  h1 += h2;
  h2 += h1;
  h1 = fmix(h1);
  h2 = fmix(h2);
  h1 += h2;
  h2 += h1;
  *hi = h1;
  *lo = h2;
}

// Which letters of a stored path are lower case: with the name key it
// tells the exact path apart from its case variants.
uint32_t case_mark(std::string_view exact, std::string_view key) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < exact.size() && i < key.size(); ++i) {
    if (exact[i] != key[i]) h = (h ^ static_cast<uint32_t>(i)) * 16777619u;
  }
  return h;
}

uint64_t hash64(std::string_view s) {
  uint64_t hi, lo;
  hash128(s, &hi, &lo);
  return hi ^ rotl(lo, 17);
}

// 0 stays "no link".
uint64_t link_hash(std::string_view target) { return hash64(target) | 1; }

// A stored path that joined_dos_path and name_key would only copy (and
// upper-case): ASCII, no '/', no empty component, none that begins with a
// dot ("." and ".." are dropped or kept by those rules).
bool plain_path(std::string_view p) {
  if (p.empty() || p.front() == '\\' || p.back() == '\\' || p.front() == '.') return false;
  for (size_t i = 0; i < p.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c >= 0x7F || c == '/') return false;
    if (c == '\\' && (p[i + 1] == '\\' || p[i + 1] == '.')) return false;
  }
  return true;
}

bool key_less(uint64_t ahi, uint64_t alo, uint64_t bhi, uint64_t blo) { return ahi != bhi ? ahi < bhi : alo < blo; }

}  // namespace

ArchiveState::Load ArchiveState::load(Host& host, const std::string& host_path, std::string* why) {
  entries_.clear();
  EntryStat st{};
  if (!host_stat(host, host_path, true, &st)) return Load::kNone;
  archive_mtime_ns_ = st.mtime_ns;
  std::unique_ptr<ArchiveReader> r = ArchiveReader::open(host, host_path);
  if (!r) {
    *why = "cannot be read";
    return Load::kDamaged;
  }
  Load result = Load::kRead;
  std::string joined, key;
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
    MemberHeader entry;
    std::string target;
    if (is_symlink_member(h)) {
      // The target as host bytes, as the archiver wrote it from readlink.
      if (split_link_member(h, &entry, &target)) path = entry.path;
      e.link = link_hash(target);
    }
    if (plain_path(path)) {
      joined.assign(path.data(), path.size());
      key.assign(joined);
      for (char& c : key) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    } else {
      joined = joined_dos_path(path);
      key = name_key(joined);
    }
    hash128(key, &e.key_hi, &e.key_lo);
    e.exact = case_mark(joined, key);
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
  // About four records a bucket, by the top bits of the hash.
  int bits = 1;
  while (bits < 40 && (size_t{1} << bits) * kRecordsPerBucket < entries_.size()) ++bits;
  bucket_shift_ = 64 - bits;
  buckets_.assign((size_t{1} << bits) + 1, 0);
  size_t at = 0;
  for (size_t b = 0; b < (size_t{1} << bits); ++b) {
    buckets_[b] = static_cast<uint32_t>(at);
    while (at < entries_.size() && (entries_[at].key_hi >> bucket_shift_) == b) ++at;
  }
  buckets_.back() = static_cast<uint32_t>(entries_.size());
  return result;
}

bool ArchiveState::matches(const Entry& e, const EntryStat& live, uint64_t link) const {
  if (e.mtime != live.mtime || e.link != link) return false;
  // A link member holds no data (size 0) and its bits say nothing: the
  // target and the time are the link (e.link is set for link members only).
  if (link != 0) return true;
  if (e.size != live.size) return false;
  if ((e.mode & kTypeMask) != (live.mode & kTypeMask)) return false;
  if (e.mode & kCompleteMode) return (e.mode & kPermMask) == (live.mode & kPermMask);
  // Nothing in the member shows a mode change: the file's status decides.
  return live.ctime_ns < archive_mtime_ns_;
}

bool ArchiveState::holds(std::string_view folder, std::string_view name, const EntryStat& live,
                         const std::string* link_target) {
  if (entries_.empty()) return false;
  // A name "a" cannot store is taken, for "a" to name it.
  if (!names_.stored(folder, name, &path_, &key_)) return false;
  const std::string& joined = path_;
  const std::string& key = key_;
  uint64_t hi, lo;
  hash128(key, &hi, &lo);
  // The records of the key's bucket: a few, side by side.
  const size_t b = static_cast<size_t>(hi >> bucket_shift_);
  auto first = entries_.begin() + buckets_[b], end = entries_.begin() + buckets_[b + 1];
  while (first != end && key_less(first->key_hi, first->key_lo, hi, lo)) ++first;
  auto last = first;
  while (last != end && last->key_hi == hi && last->key_lo == lo) ++last;
  if (first == last) return false;
  const uint64_t link = link_target ? link_hash(*link_target) : 0;
  const uint32_t exact = case_mark(joined, key);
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
