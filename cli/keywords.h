// Keyword lists with abbreviations and a NO prefix, and digit strings to numbers.
#pragma once

#include <cstdint>

#include "cli/status.h"

// 1 with *index and *negated written; STS_AMBOPT or STS_INVVALUE otherwise.
StatusCode keyword_lookup(const char* const* keywords, int16_t count, const char* text,
                          int16_t* index, int16_t* negated);
// Range classes 0..5 (others: every value). STS_NORMAL or STS_INVVALUE.
StatusCode text_to_number(const char* text, int16_t range_class, int32_t* value);
// Class 2 (0..32767).
StatusCode text_to_short(const char* text, int16_t* value);
