// Markers inside a directory path as the user writes it, and the
// directory/name split.
//   "\...\"   the directory before it and every directory below it
//   "\*\"     one directory level of any name
//   "\...\*\" refused
// All searches go by characters (see text_walk.h).
#pragma once

#include <cstddef>
#include <string>

#include "filespec/file_spec.h"

constexpr const char* kRecursionMarker = "\\...\\";
constexpr const char* kOneLevelMarker = "\\*\\";
constexpr const char* kCombinedMarker = "\\...\\*\\";

// Writes spec->text (the value with its first "\*\" collapsed to "\", when
// that comes before any "\...\") and spec->one_level. 0, record untouched,
// for a value holding the combined marker or longer than kSpecTextSize - 1.
int collapse_one_level(const char* value, FileSpec* spec);

// On a text written by collapse_one_level: clears sub_path; at the first
// "\...\" cuts text to its head and writes sub_path (the directories after
// the marker, from '\' to '\' or '/', upper case) and sub_one_level.
// 0 for "..." that is no marker, or a dotted file name right after the marker.
int split_recursion_marker(FileSpec* spec);

// The directory prefix of text: through its last single-byte '\', '/' or ':'
// ("" when none). Returns the index where the name begins (= prefix length).
size_t split_dir_prefix(std::string* prefix, const char* text);
// The same into a buffer of out_size bytes. When the prefix does not fit,
// out becomes "" (if out_size > 0) and the result is kNotFound.
size_t split_dir_prefix(char* out, size_t out_size, const char* text);
