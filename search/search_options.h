// /SORT, /SINCE, /BEFORE and /EXCLUDE, read from the parser after cli_parse
// and validated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filespec/file_spec.h"
#include "platform/host.h"
#include "search/date_arg.h"

constexpr int kMaxSortKeys = 5;
constexpr int kMaxExclusions = kMaxSpecValues;  // 10
// A value read from the parser: 80 characters and the NUL; a longer one is
// refused by the parser (STS_INVVALUE), never cut.
constexpr size_t kSearchValueSize = 81;

struct SearchOptions {
  int16_t sort_on = 1;  // stays 1 when /SORT is not given
  int16_t sort_key_count = 0;
  int16_t sort_keys[kMaxSortKeys] = {};
  int16_t since_on = 0;
  DateArg since_date = {};
  int16_t before_on = 0;
  DateArg before_date = {};
  int16_t exclusion_count = 0;
  ExcludeSpec exclusions[kMaxExclusions] = {};
};

// Fills *options in the order SORT, SINCE, BEFORE, EXCLUDE. Without /SORT
// the keys are NAME and DIR. At most kMaxSortKeys keys and kMaxExclusions
// exclusions are read; further values are not looked at. Dates are read
// against `host`'s today, names resolved through it. The first failure
// is reported with report_status (facility given) and gives 0 at once;
// else 1.
int parse_search_options(Host& host, SearchOptions* options, const char* facility);
