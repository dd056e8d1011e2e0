// File members decoded and made on the extract pool while the member walk
// goes on, with everything the user sees kept in member order: each file's
// outcome (a message, or its progress line) and the line of each folder
// made behind pooled files are said when the files before them are taken
// back. A file is made as the one-thread walk makes it: a small one decoded
// first, so a bad one makes no file; a large one decoded into its file; a
// name given only when the CRC is right.
//
// The walk keeps the tree changing in member order: before anything but a
// loaded file or a folder it calls finish(), and before entering folders
// clear_way(), so a pooled file never meets a later member's effects. Files
// of one folder run in order on one thread (the folder is the pool's key),
// so a later member of a name still wins; the folders held open by pooled
// files stay under the descriptor limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "archiver/extract/extract_pool.h"
#include "archiver/progress.h"
#include "lzh/lzh_header.h"
#include "lzh/member_decode.h"
#include "platform/files/extract_dir.h"
#include "platform/host.h"

class PooledFiles {
 public:
  // As many threads as the archiver codes with, at most a few; with one
  // there is no pool and enabled() is false.
  PooledFiles(Host& host, Progress& progress);
  bool enabled() const { return pool_ != nullptr; }
  // Pooled files that failed, each already named.
  int failed() const { return failed_; }

  // Takes back every file handed in, saying each in turn.
  void finish();
  // Before folders parts[0..count) are entered (made): pooled files that
  // would take one of those names are made first.
  void clear_way(const std::vector<std::string>& parts, size_t count);
  // A folder member made: its line now when nothing waits, else after the
  // files before it.
  void folder_made(const MemberHeader& h);
  // The loaded file member `h`, made as parts.back() in the folder `root`
  // has entered (parts[0..folder_parts)). Takes back what is done first,
  // and waits for the oldest while the pool is full.
  void submit(ExtractRoot& root, const std::vector<std::string>& parts, size_t folder_parts, const MemberHeader& h,
              LoadedData packed, uint32_t perms);

 private:
  // What waits to be said, in member order: a pooled file's outcome, or the
  // line of a folder made while files before it were still in the pool.
  struct Pending {
    MemberHeader h;
    bool job = false;
    std::string path;          // job: its path key
    bool new_folder = false;   // job: the first of a run in one folder
  };
  // The oldest pending entry said; false when none is left or, unless
  // `wait`, its file is still being made.
  bool take(bool wait);

  Progress& progress_;
  std::unique_ptr<ExtractPool> pool_;
  std::deque<Pending> pending_;
  std::unordered_multiset<std::string> pending_paths_;
  size_t held_folders_ = 0;
  const ExtractFolder* last_folder_ = nullptr;
  int failed_ = 0;
};
