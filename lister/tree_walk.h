// Walks the directories of one start depth first and writes
// the entries to list. Each directory is read once through its open
// descriptor and sorted on its own; memory grows with the largest directory
// and the depth, not with the tree. A symbolic link (to a file, a folder or
// nothing) and a FIFO are file lines of their own; a link is never entered
// or followed. A socket is named in a warning and not listed (it holds
// nothing); a device is named and counted as left out, as is whatever else
// cannot be listed; the walk goes on with everything else.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <string_view>

#include "lister/archive_state.h"
#include "lister/entry_filter.h"
#include "lister/entry_sort.h"
#include "lister/list_item.h"
#include "lister/list_output.h"
#include "lister/start_path.h"
#include "platform/files/dir_scan.h"

// Deeper than this a walk stops with an error: no path down there fits a
// list line anyway.
constexpr size_t kMaxWalkDepth = 200;

struct WalkSettings {
  bool recurse = false;   // /RECURSE: every directory below a listed one is listed too
  SortOrder sort;
  DateWindow dates;
  bool readable = false;  // the list shows sizes and dates
  bool count_bytes = false;  // a trailer adds up the file sizes
  // The archive being updated: a file outside the date window (and still
  // within /BEFORE) is taken too when the archive does not hold it as it is.
  ArchiveState* state = nullptr;
};

class TreeWalk {
 public:
  // Folders are read through `host`.
  TreeWalk(Host& host, const WalkSettings& settings, ExclusionSet* exclusions, ListWriter* writer)
      : host_(host), settings_(settings), exclusions_(exclusions), writer_(writer) {}
  // Lists one start; what it leaves out below it is counted by the writer.
  // False when the start itself cannot be listed (reported).
  bool run(const StartSpec& start);

 private:
  struct Level {
    DirListing listing;
    std::vector<ListItem> items;
    std::vector<const std::string*> excluded;
    // Files whose metadata is read in one batch: their places in items.
    std::vector<uint32_t> pending;
    std::vector<const char*> pending_names;
    std::vector<EntryStat> stats;
    std::vector<uint8_t> stat_ok;
    // DOS forms of the listing's names (empty: the name itself).
    std::vector<std::string_view> host_names;
    std::vector<std::string> forms;
  };

  void walk_dir(ScanDir& dir, size_t depth, bool inherited, const std::string& pattern);
  bool collect(ScanDir& dir, Level& level, bool listed, const std::string& pattern);
  void finish_pending(ScanDir& dir, Level& level);
  void descend(ScanDir& dir, const Level& level, const ListItem& item, size_t depth, bool inherited,
               const std::string& pattern);
  std::string display_path(std::string_view name) const;
  void leave_out(const char* ident, const std::string& text, std::string_view path);
  // Whether the dates, or failing them the archive's state, take the file.
  // A link is compared by its target, read through `dir` as `host`.
  bool dates_take(ScanDir& dir, const char* host, std::string_view dos, const EntryStat& st);
  Level& level(size_t depth);

  Host& host_;
  WalkSettings settings_;
  ExclusionSet* exclusions_;
  ListWriter* writer_;
  const StartSpec* start_ = nullptr;
  std::vector<std::unique_ptr<Level>> levels_;
  std::string pool_;               // DOS names of the levels being walked
  std::vector<std::string> rel_;   // DOS names of the directories below the base
  std::string path_;               // prefix and rel_ joined, as listed
  std::string link_target_;        // scratch for dates_take
};
