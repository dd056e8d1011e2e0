// The four lister option texts of a filled SearchOptions.
#pragma once

#include <cstdint>

#include "search/lister_option_texts.h"
#include "search/search_options.h"

// Writes the texts into buffers of kSortTextSize, kDateTextSize and
// kExcludeTextSize bytes and the flags and count beside them. These sizes
// hold the longest texts (five keys of five letters; ten exclusions of 80
// characters), so nothing is cut; 0 (nothing written) if a text should still
// not fit.
int write_lister_texts(const SearchOptions& options, int16_t* sort_given, char* sort_text,
                       int16_t* since_given, char* since_text, int16_t* before_given,
                       char* before_text, int16_t* exclude_count, char* exclude_text);
