// What decides whether an entry is listed besides its name pattern: the date
// window of /SINCE and /BEFORE, and the exclusions of /EXCLUDE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/status.h"
#include "lister/start_path.h"
#include "search/date_arg.h"

// Modified on or after the start of the /SINCE day, on or before the end of
// the /BEFORE day (local time).
struct DateWindow {
  bool since_on = false;
  int64_t since = 0;
  bool before_on = false;
  int64_t before_end = 0;

  bool active() const { return since_on || before_on; }
  bool accepts(int64_t mtime) const {
    return (!since_on || mtime >= since) && (!before_on || mtime <= before_end);
  }
};

DateWindow make_date_window(bool since_on, const DateArg& since, bool before_on, const DateArg& before);

// A bare name or pattern applies in every directory; a path applies in the
// directories it names (levels and recursion markers as in a start path).
// An entry that an exclusion takes is neither listed nor, when it is a
// directory, descended into. The start directory itself is
// never excluded: it was asked for.
class ExclusionSet {
 public:
  // The value as given (it was validated by validate_exclusion). Same results
  // as parse_start_spec for a path; STS_NORMAL for a bare name.
  StatusCode add(Host& host, const char* value);
  bool empty() const { return bare_.empty() && paths_.empty(); }

  // Relates every path exclusion to the base directory of the next walk.
  void bind(const std::string& walk_host_base);
  // Patterns in force in the directory rel[0..depth) below the walk base.
  void patterns_in(const std::vector<std::string>& rel, size_t depth,
                   std::vector<const std::string*>* out);

 private:
  enum class Relation { kNone, kAtOrAbove, kBelow };
  struct PathExclusion {
    StartSpec where;
    Relation relation = Relation::kNone;
    // kAtOrAbove: the walk base's components below the exclusion's base.
    // kBelow: the exclusion base's components below the walk base.
    std::vector<std::string> between;
  };
  std::vector<std::string> bare_;
  std::vector<PathExclusion> paths_;
  std::vector<std::string> scratch_;
};

// True when one of the patterns matches the DOS name.
bool is_excluded(const std::vector<const std::string*>& patterns, std::string_view dos_name);
