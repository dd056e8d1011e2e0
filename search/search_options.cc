/*
 * Moves the search options from the command parser into a SearchOptions, one reader per option,
 * stopping at the first failure. The readers return 1 for success and otherwise a status, which
 * fail turns into a printed message and a 0. They share g_last_value: get_value records what was
 * read so that fail can quote it, which also means two parses must not run at once.
 */
#include "search/search_options.h"

#include <cstring>
#include <string>

#include "cli/keywords.h"
#include "cli/parser.h"
#include "cli/status.h"
#include "filespec/exclusion.h"
#include "search/sort_keys.h"

namespace {

bool more_follow(StatusCode s) { return s == STS_COMMA || s == STS_CONCAT; }

// The value read last, for a message that names what it refuses.
std::string g_last_value;

StatusCode get_value(const char* name, char* value, size_t size) {
  if (size > 0) value[0] = '\0';  // a refused value leaves the buffer as it was
  StatusCode got = cli_get_value(name, value, size);
  // Stored whatever the status, so after a refused value it is empty and fail names the option
  // alone.
  g_last_value = value;
  return got;
}

// 1 with the key's code appended, else the lookup's failure.
StatusCode add_sort_key(SearchOptions* o, const char* value) {
  int16_t index = 0;
  int16_t negated = 0;
  // negated does not affect the result: NODIR gives code 8, just as DIR does.
  StatusCode found = keyword_lookup(SORT_KEYS, kSortKeyCount, value, &index, &negated);
  if (found != 1) return found;
  // The caller keeps the count below kMaxSortKeys: read_sort starts it at 0 and leaves its loop at
  // 5.
  o->sort_keys[o->sort_key_count++] = index;
  return 1;
}

StatusCode read_sort(SearchOptions* o) {
  StatusCode answer = cli_present("SORT");
  o->sort_key_count = 0;
  if (answer == STS_NEGATED) {
    o->sort_on = 0;
    return 1;
  }
  // sort_on is not written here, so it keeps the 1 of a fresh SearchOptions. A bare /SORT goes
  // through the loop below instead and gets the row's default, NAME alone.
  if (answer == STS_DEFAULTED) {
    StatusCode s = add_sort_key(o, "NAME");
    return s == 1 ? add_sort_key(o, "DIR") : s;
  }
  // No other answer can come from a table that defines SORT with a default.
  if (answer != STS_PRESENT) return answer;
  o->sort_on = 1;
  char value[kSearchValueSize];
  StatusCode got;
  do {
    got = get_value("SORT", value, sizeof value);
    if (got != STS_NORMAL && got != STS_DEFAULTED && !more_follow(got)) return got;
    StatusCode s = add_sort_key(o, value);
    if (s != 1) return s;
  } while (o->sort_key_count < kMaxSortKeys && more_follow(got));
  return 1;
}

StatusCode read_date(const char* name, const LocalDate& today, int16_t* on, DateArg* date) {
  if (cli_present(name) != STS_PRESENT) {
    *on = 0;
    return 1;
  }
  char value[kSearchValueSize];
  StatusCode got = get_value(name, value, sizeof value);
  if (got != STS_NORMAL && got != STS_DEFAULTED) return got;
  *on = 1;
  return parse_date_arg(value, today, date);
}

StatusCode read_exclusions(Host& host, SearchOptions* o) {
  int16_t count = 0;
  if (cli_present("EXCLUDE") == STS_PRESENT) {
    char value[kSearchValueSize];
    StatusCode got;
    do {
      got = get_value("EXCLUDE", value, sizeof value);
      // STS_DEFAULTED is not accepted, unlike for the other options: EXCLUDE has no default value
      // to fall back on.
      if (got != STS_NORMAL && !more_follow(got)) return got;
      ExcludeSpec& spec = o->exclusions[count];
      spec = ExcludeSpec{};
      std::memcpy(spec.raw, value, std::strlen(value) + 1);
      if (!validate_exclusion(host, value, &spec)) return STS_INVDIRECTORY;
      ++count;
    } while (count < kMaxExclusions && more_follow(got));
  }
  // Set only on success; after a failure the slots may be partly filled while the count is still
  // the old one.
  o->exclusion_count = count;
  return 1;
}

int fail(StatusCode s, const char* option, const char* facility) {
  // A bare /EXCLUDE: the text has a place for the keyword, so name it.
  if (s == STS_ABSENT) {
    report_status(s, facility, 1, option);
  } else {
    std::string refused = std::string("/") + option;
    if (!g_last_value.empty()) refused += "=" + g_last_value;
    report_status_naming(s, facility, refused.c_str());
  }
  return 0;
}

}  // namespace

int parse_search_options(Host& host, SearchOptions* options, const char* facility) {
  const LocalDate today = host.today();
  // A failure before any value is read would otherwise quote a value from an earlier call.
  g_last_value.clear();
  const char* option = "SORT";
  StatusCode s = read_sort(options);
  if (s == 1) {
    option = "SINCE";
    s = read_date(option, today, &options->since_on, &options->since_date);
  }
  if (s == 1) {
    option = "BEFORE";
    s = read_date(option, today, &options->before_on, &options->before_date);
  }
  if (s == 1) {
    option = "EXCLUDE";
    s = read_exclusions(host, options);
  }
  return s == 1 ? 1 : fail(s, option, facility);
}
