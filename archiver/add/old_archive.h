// The archive an `a` run updates: where each old member lies and its stored
// path, read whole before anything is written; and which new input takes
// the place of which old member.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archiver/add/input_store.h"
#include "lzh/archive_reader.h"

// 16 bytes per old member: where it starts and its stored path (length
// first, in the arena). It ends where the next one starts, except for the
// few listed in odd_ends and the last.
struct OldMember {
  uint64_t from = 0;
  uint64_t path = 0;
};

struct OldArchive {
  std::unique_ptr<ArchiveReader> reader;
  std::deque<OldMember> members;
  std::vector<std::pair<size_t, uint64_t>> odd_ends;   // by member, ascending
  uint64_t last_end = 0;
  TextArena paths;

  void add(uint64_t from, uint64_t to, const std::string& path) {
    if (!members.empty() && prev_end != from) odd_ends.push_back({members.size() - 1, prev_end});
    uint16_t len = static_cast<uint16_t>(path.size() < UINT16_MAX ? path.size() : UINT16_MAX);
    char n[2] = {static_cast<char>(len & 0xFF), static_cast<char>(len >> 8)};
    members.push_back({from, paths.add(std::string_view(n, 2), std::string_view(path).substr(0, len))});
    prev_end = last_end = to;
  }
  uint64_t from(size_t m) const { return members[m].from; }
  uint64_t to(size_t m) const {
    if (m + 1 == members.size()) return last_end;
    auto it = std::lower_bound(odd_ends.begin(), odd_ends.end(), std::make_pair(m, uint64_t{0}));
    return it != odd_ends.end() && it->first == m ? it->second : members[m + 1].from;
  }
  std::string path(size_t m) const {
    const char* p = paths.at(members[m].path);
    size_t len = static_cast<uint8_t>(p[0]) | static_cast<size_t>(static_cast<uint8_t>(p[1])) << 8;
    return std::string(p + 2, len);
  }

 private:
  uint64_t prev_end = 0;
};

// Reads the whole old archive. False (with the reason named) when any part
// of it cannot be read: updating it would drop what follows.
bool scan_old(Host& host, const std::string& dos, const std::string& host_path, OldArchive* old);

// Which input replaces each old member: the one of exactly its name, else
// one whose name differs only in case (as DOS matches names), the first
// such in input order. replaced_by[m] is the input number or kNoInput; used
// marks the inputs placed this way (the others follow the old members).
constexpr uint32_t kNoInput = UINT32_MAX;
void plan_replacements(const OldArchive& old, const InputStore& inputs, const HashIndex& by_key, bool store_dirs,
                       std::vector<uint32_t>* replaced_by, std::vector<bool>* used);
