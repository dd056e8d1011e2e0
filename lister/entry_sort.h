// /SORT within one directory. The keys are compared in the order given;
// DIR (directories first) and RDIR (directories last) group the entries
// before any other key, wherever they stand (the first of them counts).
// Names compare without regard to ASCII case, then by their bytes, which
// also settles every tie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lister/list_item.h"

struct SortOrder {
  bool on = false;
  int group = 0;                // 1 directories first, -1 last, 0 mixed
  std::vector<int16_t> keys;    // codes of SORT_KEYS, DIR and RDIR left out

  bool needs_stat() const;      // TIME or SIZE
};

SortOrder make_sort_order(bool on, const int16_t* codes, int count);
void sort_items(std::vector<ListItem>* items, const std::string& pool, const SortOrder& order);
// By name only (the order of directory levels that a pattern expands).
void sort_items_by_name(std::vector<ListItem>* items, const std::string& pool);
