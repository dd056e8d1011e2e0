/*
 * Turns the /SINCE and /BEFORE days into a window of Unix seconds, and works out which exclusion
 * patterns apply in each directory of a walk. Values are added first, then bound to the base of a
 * walk, and then queried directory by directory; a path exclusion has no effect until it is bound.
 * The patterns found for a directory are what is_excluded tests its entries against.
 */
#include "lister/entry_filter.h"

#include "filespec/exclusion.h"
#include "filespec/markers.h"
#include "common/dos_wildcard.h"
#include "platform/clock.h"
#include "platform/dosview/drives.h"

namespace {

int64_t local_seconds(const DateArg& d, int hour, int minute, int second) {
  CalendarDate c = date_calendar(d);
  LocalDateTime t{c.year, c.month, c.day, hour, minute, second};
  return clock_local_to_unix(t);
}

// True when host path `inner` is `outer` or lies below it; *between gets the
// DOS forms of the components in between, as their folders name them.
bool host_below(const std::string& inner, const std::string& outer, std::vector<std::string>* between) {
  between->clear();
  size_t from;
  // The root already ends in a slash, so the check for a slash after the prefix cannot serve it.
  if (outer == "/") {
    if (inner.empty() || inner[0] != '/') return false;
    from = 1;
  } else {
    if (inner.compare(0, outer.size(), outer) != 0) return false;
    if (inner.size() == outer.size()) return true;
    // A shared prefix must end at a component: "/a/bc" begins with "/a/b" but does not lie below
    // it.
    if (inner[outer.size()] != '/') return false;
    from = outer.size() + 1;
  }
  std::string folder = outer;
  while (from < inner.size()) {
    size_t slash = inner.find('/', from);
    if (slash == std::string::npos) slash = inner.size();
    if (slash > from) {
      std::string name = inner.substr(from, slash - from);
      std::string dos;
      // Each name is converted within its own host folder, which is why folder grows along with
      // the loop. On failure *between may be partly filled.
      if (!host_entry_to_dos(folder, name, &dos)) return false;
      between->push_back(std::move(dos));
      if (folder.empty() || folder.back() != '/') folder += '/';
      folder += name;
    }
    from = slash + 1;
  }
  return true;
}

}  // namespace

DateWindow make_date_window(bool since_on, const DateArg& since, bool before_on, const DateArg& before) {
  DateWindow w;
  w.since_on = since_on;
  w.before_on = before_on;
  if (since_on) w.since = local_seconds(since, 0, 0, 0);
  // The last second of the day, as accepts() includes the bound itself.
  if (before_on) w.before_end = local_seconds(before, 23, 59, 59);
  return w;
}

StatusCode ExclusionSet::add(Host& host, const char* value) {
  std::string prefix;
  if (split_dir_prefix(&prefix, value) == 0) {
    bare_.push_back(value);
    return STS_NORMAL;
  }
  PathExclusion p;
  StatusCode s = parse_start_spec(host, value, &p.where);
  if (s != STS_NORMAL) return s;
  paths_.push_back(std::move(p));
  return STS_NORMAL;
}

// Equal bases satisfy the first test, with nothing in between. Each call overwrites the relations
// of the walk before.
void ExclusionSet::bind(const std::string& walk_host_base) {
  for (PathExclusion& p : paths_) {
    if (host_below(walk_host_base, p.where.host_base, &p.between)) {
      p.relation = Relation::kAtOrAbove;
    } else if (host_below(p.where.host_base, walk_host_base, &p.between)) {
      p.relation = Relation::kBelow;
    } else {
      p.relation = Relation::kNone;
    }
  }
}

// The pointers lead into this set's own strings, so they hold only until the next add().
void ExclusionSet::patterns_in(const std::vector<std::string>& rel, size_t depth,
                               std::vector<const std::string*>* out) {
  out->clear();
  for (const std::string& b : bare_) out->push_back(&b);
  for (const PathExclusion& p : paths_) {
    size_t n = 0;
    // The directory as seen from the exclusion's base: with base /r, walk base /r/a and rel {B},
    // the levels tested are A, B if A is the DOS form of a.
    if (p.relation == Relation::kAtOrAbove) {
      if (scratch_.size() < p.between.size() + depth) scratch_.resize(p.between.size() + depth);
      for (const std::string& c : p.between) scratch_[n++] = c;
      for (size_t i = 0; i < depth; ++i) scratch_[n++] = rel[i];
    } else if (p.relation == Relation::kBelow) {
      // The walk must first have come down through between, which is then cut off: between {X} and
      // rel {X, Y} leave Y. Directories above or beside that path are skipped.
      size_t k = p.between.size();
      if (depth < k) continue;
      bool on_path = true;
      for (size_t i = 0; i < k && on_path; ++i) on_path = rel[i] == p.between[i];
      if (!on_path) continue;
      if (scratch_.size() < depth - k) scratch_.resize(depth - k);
      for (size_t i = k; i < depth; ++i) scratch_[n++] = rel[i];
    } else {
      continue;
    }
    // scratch_ only grows and may hold older names past n, so n bounds the match.
    if (p.where.dirs.matches(scratch_, n)) out->push_back(&p.where.pattern);
  }
}

bool is_excluded(const std::vector<const std::string*>& patterns, std::string_view dos_name) {
  for (const std::string* p : patterns) {
    if (dos_wildcard_match(*p, dos_name)) return true;
  }
  return false;
}
