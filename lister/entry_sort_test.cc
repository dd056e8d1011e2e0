/*
 * Sorts six fixed entries through make_sort_order and sort_items and compares the names that come
 * out, joined by blanks. The helper looks its key names up in SORT_KEYS, so the table also checks
 * that the codes in the sorter agree with the positions there.
 */
#include "lister/entry_sort.h"

#include <gtest/gtest.h>

#include "search/sort_keys.h"

namespace {

struct Sample {
  const char* name;
  bool dir;
  int64_t size;
  int64_t mtime;
};

// The samples hold ties on purpose: b.txt and a.txt share a size, sub and c.h share a time, and
// both directories have size 0, so a second key or the name has to decide.
const Sample kSamples[] = {
    {"b.txt", false, 30, 300}, {"A.C", false, 10, 200}, {"sub", true, 0, 100},
    {"c.h", false, 20, 100},   {"Alpha", true, 0, 400}, {"a.txt", false, 30, 50},
};

std::string sorted(std::vector<const char*> keys, bool on = true) {
  std::vector<int16_t> codes;
  for (const char* k : keys) {
    for (int16_t i = 0; i < kSortKeyCount; ++i) {
      if (std::string(SORT_KEYS[i]) == k) codes.push_back(i);
    }
  }
  std::string pool;
  std::vector<ListItem> items;
  uint32_t n = 0;
  for (const Sample& s : kSamples) {
    ListItem it{};
    it.entry = n++;
    // The offset is taken before the name is added and the length after it, since names stand in
    // the pool without a separator.
    it.dos_offset = static_cast<uint32_t>(pool.size());
    pool += s.name;
    it.dos_length = static_cast<uint32_t>(pool.size() - it.dos_offset);
    it.kind = s.dir ? ItemKind::kDir : ItemKind::kFile;
    it.size = s.size;
    it.mtime = s.mtime;
    items.push_back(it);
  }
  SortOrder order = make_sort_order(on, codes.data(), static_cast<int>(codes.size()));
  sort_items(&items, pool, order);
  std::string out;
  for (const ListItem& it : items) out += std::string(it.dos_name(pool)) + " ";
  return out;
}

struct SortCase {
  std::vector<const char*> keys;
  const char* order;
};

TEST(EntrySort, Table) {
  // In the row RSIZE, RNAME the files b.txt and a.txt tie at 30 and RNAME puts b.txt first; the
  // directories, at 0, come last with sub before Alpha.
  const SortCase cases[] = {
      {{"NAME"}, "A.C a.txt Alpha b.txt c.h sub "},
      {{"RNAME"}, "sub c.h b.txt Alpha a.txt A.C "},
      {{"NAME", "DIR"}, "Alpha sub A.C a.txt b.txt c.h "},  // DIR groups wherever it stands
      {{"RDIR", "NAME"}, "A.C a.txt b.txt c.h Alpha sub "},
      {{"DIR", "RDIR"}, "Alpha sub A.C a.txt b.txt c.h "},  // the first grouping key counts
      {{"EXT"}, "Alpha sub A.C c.h a.txt b.txt "},          // no extension first, ties by name
      {{"REXT"}, "a.txt b.txt c.h A.C Alpha sub "},
      {{"TIME"}, "a.txt c.h sub A.C b.txt Alpha "},
      {{"RTIME"}, "Alpha b.txt A.C c.h sub a.txt "},
      {{"SIZE"}, "Alpha sub A.C c.h a.txt b.txt "},         // directories count as size 0
      {{"RSIZE", "RNAME"}, "b.txt a.txt c.h A.C sub Alpha "},
  };
  for (const SortCase& c : cases) {
    EXPECT_EQ(sorted(c.keys), c.order) << c.keys[0];
  }
}

TEST(EntrySort, OffKeepsTheDirectoryOrder) {
  EXPECT_EQ(sorted({"NAME"}, false), "b.txt A.C sub c.h Alpha a.txt ");
  EXPECT_FALSE(make_sort_order(false, nullptr, 0).needs_stat());
  // Position 4 is TIME, the first of the keys that need a stat.
  int16_t time_key = 4;
  EXPECT_TRUE(make_sort_order(true, &time_key, 1).needs_stat());
}

}  // namespace
