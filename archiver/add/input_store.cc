/*
 * Stores inputs in tables that only grow and derives the facts a member's header needs. Adding an
 * input cuts its host path at the last slash: the folder becomes a number in a shared table, the
 * DOS path and last name go into the arena together, and a record ties them up for host() to
 * rejoin. HashIndex chains entries by number, while member_info_for works from its arguments
 * alone.
 */
#include "archiver/add/input_store.h"

#include <string_view>
#include <vector>

#include "common/dos_path.h"
#include "lzh/lzh_header.h"
#include "platform/dosview/drives.h"

namespace {
constexpr size_t kFirstBuckets = 1024;
}

uint64_t name_hash(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  // Unsigned, because a signed byte from 0x80 up would be sign-extended and flip the upper bits of
  // h.
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The table size stays a power of two, so the mask n - 1 picks a bucket. Relinking in order of
// entry keeps each chain newest first.
void HashIndex::grow() {
  size_t n = heads_.empty() ? kFirstBuckets : heads_.size() * 2;
  heads_.assign(n, kNone);
  for (uint32_t j = 0; j < e_.size(); ++j) {
    uint32_t& head = heads_[e_[j].hash & (n - 1)];
    e_[j].next = head;
    head = j;
  }
}

void HashIndex::add(uint64_t hash, uint32_t item) {
  const uint32_t h = fold(hash);
  e_.push_back({h, item, kNone});
  // The new entry is already in e_, so grow() links it as well. The first add meets an empty table
  // and makes 1024 buckets; the 1025th makes 2048.
  if (e_.size() > heads_.size()) return grow();
  uint32_t& head = heads_[h & (heads_.size() - 1)];
  e_.back().next = head;
  head = static_cast<uint32_t>(e_.size() - 1);
}

uint64_t TextArena::add(std::string_view a, std::string_view b) {
  size_t n = a.size() + b.size();
  // A text never spans two blocks. One longer than kBlock gets a block of its own, which leaves
  // used_ above kBlock, so the next add starts afresh.
  if (blocks_.empty() || used_ + n > kBlock) {
    blocks_.push_back(std::unique_ptr<char[]>(new char[n > kBlock ? n : kBlock]));
    used_ = 0;
  }
  char* p = blocks_.back().get() + used_;
  uint64_t off = (static_cast<uint64_t>(blocks_.size() - 1) << 32) | used_;
  a.copy(p, a.size());
  b.copy(p + a.size(), b.size());
  used_ += n;
  return off;
}

uint32_t InputStore::folder_number(std::string_view folder) {
  if (last_folder_ != UINT32_MAX && folders_[last_folder_] == folder) return last_folder_;
  auto it = folder_numbers_.find(std::string(folder));
  if (it == folder_numbers_.end()) {
    // Numbered before the push, so the number is the index the folder gets in folders_.
    it = folder_numbers_.emplace(std::string(folder), static_cast<uint32_t>(folders_.size())).first;
    folders_.push_back(std::string(folder));
  }
  return last_folder_ = it->second;
}

uint32_t InputStore::add(std::string_view dos, std::string_view host, uint64_t size_hint, bool folder) {
  size_t slash = host.rfind('/');
  // For "/a" the folder is empty and host() gives "/a" again; a bare "a" comes back as "./a".
  std::string_view dir = slash == std::string_view::npos ? std::string_view(".") : host.substr(0, slash);
  std::string_view name = slash == std::string_view::npos ? host : host.substr(slash + 1);
  InputRecord r;
  r.folder = folder_number(dir) | (folder ? kFolderInput : 0);
  r.size_hint = size_hint;
  r.off = text_.add(dos, name);
  // The length has 16 bits, so dos must not exceed kMaxPath or it would be cut.
  r.dos_len = static_cast<uint16_t>(dos.size());
  r.name_len = static_cast<uint16_t>(name.size());
  recs_.push_back(r);
  return static_cast<uint32_t>(recs_.size() - 1);
}

uint32_t InputStore::add_file(std::string_view dos, std::string_view host, uint64_t size_hint) {
  return add(dos, host, size_hint, false);
}

uint32_t InputStore::add_folder(std::string_view dos, std::string_view host, int64_t mtime, uint32_t st_mode) {
  // Pushed first: its index travels in size_hint, where folder_mtime and folder_mode look it up.
  folder_meta_.push_back({mtime, st_mode});
  return add(dos, host, folder_meta_.size() - 1, true);
}

std::string InputStore::host(size_t i) const {
  const InputRecord& r = recs_[i];
  const std::string& dir = folders_[r.folder & ~kFolderInput];
  std::string out;
  out.reserve(dir.size() + 1 + r.name_len);
  out += dir;
  out += '/';
  out.append(text_.at(r.off) + r.dos_len, r.name_len);
  return out;
}

namespace {

// The components of a host path as views, when it holds no "." or ".."
// that host_path_parts would take lexically; false then.
bool plain_host_parts(std::string_view host, std::vector<std::string_view>* parts) {
  size_t i = 0;
  while (i < host.size()) {
    size_t j = host.find('/', i);
    if (j == std::string_view::npos) j = host.size();
    std::string_view p = host.substr(i, j - i);
    // parts may already hold components here, so the caller clears it.
    if (p == "." || p == "..") return false;
    if (!p.empty()) parts->push_back(p);
    i = j + 1;
  }
  return true;
}

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The exact host path below what is stored, when the stored components do
// not convert back to the host's own.
std::string exact_host_path(const StoredName& n, std::string_view host) {
  std::vector<std::string_view> stored;
  const std::string path = n.path();
  for_each_dos_component(path, [&](std::string_view c) { stored.push_back(c); });
  std::vector<std::string_view> hostc;
  std::vector<std::string> owned;
  if (!plain_host_parts(host, &hostc)) {
    hostc.clear();
    owned = host_path_parts(host);
    for (const std::string& c : owned) hostc.push_back(c);
  }
  if (stored.empty() || hostc.size() < stored.size()) return {};
  // Both paths are lined up at their ends: with two stored components and host /home/u/x, first is
  // 1 and u/x is compared. One difference returns that whole tail.
  size_t first = hostc.size() - stored.size();
  bool differ = false;
  for (size_t i = 0; i < stored.size() && !differ; ++i) {
    // An ASCII component is its own host name.
    differ = is_ascii(stored[i]) ? stored[i] != hostc[first + i]
                                 : host_component(std::string(stored[i])) != hostc[first + i];
  }
  if (!differ) return {};
  std::string out;
  for (size_t i = first; i < hostc.size(); ++i) {
    if (!out.empty()) out += '/';
    out.append(hostc[i].data(), hostc[i].size());
  }
  return out;
}

uint8_t dos_attr_of(uint32_t st_mode) {
  uint8_t a = kAttrArchive;
  // Only the owner's write bit counts: 0444 gives read-only, 0644 does not.
  if ((st_mode & 0200) == 0) a |= kAttrReadOnly;
  return a;
}

}  // namespace

MemberInfo member_info_for(std::string_view dos, std::string_view host, bool store_dirs, int64_t mtime,
                           uint32_t st_mode) {
  MemberInfo mi;
  std::string why;
  make_stored_name(dos, store_dirs, &mi.name, &why);
  mi.mtime = mtime;
  mi.attr = dos_attr_of(st_mode);
  mi.host_path = exact_host_path(mi.name, host);
  mi.has_unix_mode = true;
  mi.unix_mode = st_mode;
  return mi;
}
