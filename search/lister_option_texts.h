// The lister's /SORT, /SINCE, /BEFORE and /EXCLUDE option texts, as the driver
// builds them from its own command line for the lister it starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

// Room for five keys of five letters ("/SORT=(RNAME,...)") and the NUL.
constexpr size_t kSortTextSize = 38;
constexpr size_t kDateTextSize = 20;
// Room for "/EXCLUDE=(" + ten values of 80 characters + 9 commas + ")" + NUL.
constexpr size_t kExcludeTextSize = 10 + 10 * 80 + 9 + 1 + 1;

// Parses the search options (after cli_parse) and writes the four texts.
// 1 on success, 0 after a printed failure.
int build_lister_option_texts(int16_t* sort_given, char* sort_text,
                              int16_t* since_given, char* since_text,
                              int16_t* before_given, char* before_text,
                              int16_t* exclude_count, char* exclude_text,
                              Host& host, const char* facility);
