/*
 * Turns sort codes into keywords through one bounds-checked table lookup.
 */
#include "search/sort_keys.h"

// Order fixes the codes: SIZE is 6, RSIZE 7.
const char* const SORT_KEYS[kSortKeyCount] = {"NAME", "RNAME", "EXT",  "REXT",  "TIME",
                                             "RTIME", "SIZE", "RSIZE", "DIR", "RDIR"};

const char* sort_key_name(int16_t code) { return (code >= 0 && code < kSortKeyCount) ? SORT_KEYS[code] : nullptr; }
