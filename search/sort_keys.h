// The sort keys of /SORT: a key is stored as its position in SORT_KEYS.
#pragma once

#include <cstdint>

// "NAME", "RNAME", "EXT", "REXT", "TIME", "RTIME", "SIZE", "RSIZE", "DIR",
// "RDIR": code 0 to 9.
extern const char* const SORT_KEYS[];
constexpr int16_t kSortKeyCount = 10;

// The keyword of a code; null for a code outside 0..9.
const char* sort_key_name(int16_t code);
