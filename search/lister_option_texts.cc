#include "search/lister_option_texts.h"

#include <cstring>
#include <string>

#include "cli/status.h"
#include "search/date_arg.h"
#include "search/lister_texts.h"
#include "search/search_options.h"
#include "search/sort_keys.h"

namespace {

void put(const std::string& text, char* out) { std::memcpy(out, text.c_str(), text.size() + 1); }

// "/NAME=v" for one value, "/NAME=(v1,v2,...)" for more.
template <typename Get>
std::string option_list(const char* name, int count, Get value_at) {
  std::string text = std::string("/") + name + "=";
  if (count == 1) return text + value_at(0);
  text += '(';
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += value_at(i);
  }
  return text + ')';
}

std::string date_option(const char* name, const DateArg& date) {
  char buf[kDateFormatSize];
  format_date_arg(date, buf, sizeof buf);
  return std::string("/") + name + "=" + buf;
}

}  // namespace

int write_lister_texts(const SearchOptions& options, int16_t* sort_given, char* sort_text,
                       int16_t* since_given, char* since_text, int16_t* before_given,
                       char* before_text, int16_t* exclude_count, char* exclude_text) {
  std::string sort;
  if (options.sort_on == 1 && options.sort_key_count > 0) {
    sort = option_list("SORT", options.sort_key_count,
                       [&](int i) { return std::string(sort_key_name(options.sort_keys[i])); });
  }
  std::string since = options.since_on == 1 ? date_option("SINCE", options.since_date) : "";
  std::string before = options.before_on == 1 ? date_option("BEFORE", options.before_date) : "";
  std::string exclude;
  if (options.exclusion_count > 0) {
    exclude = option_list("EXCLUDE", options.exclusion_count,
                          [&](int i) { return std::string(options.exclusions[i].raw); });
  }
  if (sort.size() >= kSortTextSize || since.size() >= kDateTextSize || before.size() >= kDateTextSize ||
      exclude.size() >= kExcludeTextSize) {
    return 0;
  }
  put(sort, sort_text);
  put(since, since_text);
  put(before, before_text);
  put(exclude, exclude_text);
  *sort_given = options.sort_on;
  *since_given = options.since_on;
  *before_given = options.before_on;
  *exclude_count = options.exclusion_count;
  return 1;
}

int build_lister_option_texts(int16_t* sort_given, char* sort_text,
                              int16_t* since_given, char* since_text,
                              int16_t* before_given, char* before_text,
                              int16_t* exclude_count, char* exclude_text,
                              Host& host, const char* facility) {
  // One run calls this once; starting afresh keeps a second call (a test)
  // from seeing the first one's /NOSORT.
  static SearchOptions options;
  options = SearchOptions{};
  if (!parse_search_options(host, &options, facility)) return 0;
  if (!write_lister_texts(options, sort_given, sort_text, since_given, since_text, before_given,
                          before_text, exclude_count, exclude_text)) {
    report_status(STS_OVER, facility, 0);
    return 0;
  }
  return 1;
}
