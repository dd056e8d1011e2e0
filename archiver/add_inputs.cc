/*
 * Keeps the paths and records of listed inputs, finds them by hash, and builds the header data of
 * a member from them. InputStore copies both paths side by side into a block and returns a record
 * number, the kind of item HashIndex can hold. HashIndex chains entries by index, not pointer, so
 * its vectors may move as they grow.
 */
#include "archiver/add_inputs.h"

#include "archiver/lzh_header.h"

namespace {
constexpr size_t kFirstBuckets = 1024;
}

uint64_t name_hash(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

void HashIndex::grow() {
  size_t n = heads_.empty() ? kFirstBuckets : heads_.size() * 2;
  heads_.assign(n, kNone);
  for (uint32_t j = 0; j < e_.size(); ++j) {
    // The bucket count stays a power of two, so the mask picks a bucket. Relinking in index order
    // keeps each chain newest first.
    uint32_t& head = heads_[e_[j].hash & (n - 1)];
    e_[j].next = head;
    head = j;
  }
}

void HashIndex::add(uint64_t hash, uint32_t item) {
  // Keeps at most one entry per two buckets: the first add makes 1024, the 513th doubles them to
  // 2048. This comes before head is taken, since growing replaces what it refers to.
  if (e_.size() + 1 > heads_.size() / 2) grow();
  uint32_t& head = heads_[hash & (heads_.size() - 1)];
  e_.push_back({hash, item, head});
  head = static_cast<uint32_t>(e_.size() - 1);
}

uint32_t InputStore::add(std::string_view dos, std::string_view host, const InputRecord& meta) {
  InputRecord r = meta;
  size_t n = dos.size() + host.size();
  if (blocks_.empty() || used_ + n > kBlock) {
    blocks_.emplace_back(new char[n > kBlock ? n : kBlock]);
    used_ = 0;
  }
  char* p = blocks_.back().get() + used_;
  // Block 2 at offset 100 becomes 0x200000064, which at() splits again.
  r.off = (static_cast<uint64_t>(blocks_.size() - 1) << 32) | used_;
  r.dos_len = static_cast<uint32_t>(dos.size());
  r.host_len = static_cast<uint32_t>(host.size());
  dos.copy(p, dos.size());
  host.copy(p + dos.size(), host.size());
  used_ += n;
  // A long path's own block is full.
  if (n > kBlock) used_ = kBlock;
  recs_.push_back(r);
  return static_cast<uint32_t>(recs_.size() - 1);
}

namespace {

std::vector<std::string> host_split(std::string_view host) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < host.size()) {
    size_t j = host.find('/', i);
    if (j == std::string_view::npos) j = host.size();
    if (j > i) out.emplace_back(host.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// The exact host path below what is stored, when the stored components do
// not convert back to the host's own.
std::string exact_host_path(const StoredName& n, std::string_view host) {
  std::vector<std::string> stored = split_dos_path(n.path());
  std::vector<std::string> hostc = host_split(host);
  if (stored.empty() || hostc.size() < stored.size()) return {};
  // Stored components are matched with the end of the host path: for a/b/c with two stored, first
  // is 1, and b and c are compared.
  size_t first = hostc.size() - stored.size();
  bool differ = false;
  for (size_t i = 0; i < stored.size() && !differ; ++i) differ = host_component(stored[i]) != hostc[first + i];
  if (!differ) return {};
  std::string out;
  for (size_t i = first; i < hostc.size(); ++i) out += (out.empty() ? "" : "/") + hostc[i];
  return out;
}

uint8_t dos_attr_of(uint32_t st_mode) {
  // Only the owner's write bit counts: mode 0464 gives read-only although the group may write.
  uint8_t a = kAttrArchive;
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
  // Reads mi.name, so it must follow make_stored_name.
  mi.host_path = exact_host_path(mi.name, host);
  mi.has_unix_mode = true;
  mi.unix_mode = st_mode;
  return mi;
}
