/*
 * Orders list items by the keys of /SORT, with directories optionally grouped before or after
 * everything else. make_sort_order splits the codes into one grouping choice and a list of keys,
 * and sort_items compares by group, then key by key, then by name. That last step makes the result
 * independent of the incoming order unless two names are identical.
 */
#include "lister/entry_sort.h"

#include <algorithm>

#include "common/sjis.h"

namespace {

// The order matters: each reversed form directly follows its plain one and so is odd, which
// sort_items relies on.
enum : int16_t { kName, kRName, kExt, kRExt, kTime, kRTime, kSize, kRSize, kDir, kRDir };

int compare_ci(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

// Names equal but for case are ordered by their bytes, so only identical names compare as 0.
int compare_names(std::string_view a, std::string_view b) {
  int c = compare_ci(a, b);
  return c != 0 ? c : a.compare(b);
}

// The text after the last dot that is not the name's first character.
std::string_view extension(std::string_view name) {
  // "A.B.TXT" gives "TXT"; ".RC" and "A." both give an empty extension.
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < name.size(); i += sjis_char_len(name, i)) {
    if (name[i] == '.' && i > 0) dot = i;
  }
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool is_dir(const ListItem& i) { return i.kind == ItemKind::kDir; }

template <typename T>
int cmp(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// Grouping needs the item's kind only, so it does not count here.
bool SortOrder::needs_stat() const {
  if (!on) return false;
  for (int16_t k : keys) {
    if (k == kTime || k == kRTime || k == kSize || k == kRSize) return true;
  }
  return false;
}

SortOrder make_sort_order(bool on, const int16_t* codes, int count) {
  SortOrder o;
  o.on = on;
  if (!on) return o;
  for (int i = 0; i < count; ++i) {
    if (codes[i] == kDir || codes[i] == kRDir) {
      // The first directory code wins, wherever it stands: kName, kDir, kRDir give group 1 and the
      // single key kName.
      if (o.group == 0) o.group = codes[i] == kDir ? 1 : -1;
    } else {
      o.keys.push_back(codes[i]);
    }
  }
  return o;
}

void sort_items(std::vector<ListItem>* items, const std::string& pool, const SortOrder& order) {
  if (!order.on) return;
  std::sort(items->begin(), items->end(), [&](const ListItem& a, const ListItem& b) {
    // Group 1 puts directories first, -1 puts them last.
    if (order.group != 0 && is_dir(a) != is_dir(b)) return (is_dir(a) ? 1 : -1) * order.group > 0;
    std::string_view na = a.dos_name(pool), nb = b.dos_name(pool);
    for (int16_t k : order.keys) {
      int c = 0;
      switch (k) {
        case kName: case kRName: c = compare_names(na, nb); break;
        case kExt: case kRExt: c = compare_ci(extension(na), extension(nb)); break;
        case kTime: case kRTime: c = cmp(a.mtime, b.mtime); break;
        // Directories count as size 0, so among themselves they fall through to the next key.
        case kSize: case kRSize: c = cmp(is_dir(a) ? 0 : a.size, is_dir(b) ? 0 : b.size); break;
        default: break;
      }
      if (k & 1) c = -c;  // the R forms have the odd codes
      if (c != 0) return c < 0;
    }
    // Ascending even when the keys were reversed.
    return compare_names(na, nb) < 0;
  });
}

void sort_items_by_name(std::vector<ListItem>* items, const std::string& pool) {
  std::sort(items->begin(), items->end(), [&](const ListItem& a, const ListItem& b) {
    return compare_names(a.dos_name(pool), b.dos_name(pool)) < 0;
  });
}
