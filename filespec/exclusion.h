// Exclusion values: validation, canonical paths.
#pragma once

#include "filespec/file_spec.h"
#include "platform/host.h"

constexpr const char* kAllFilesPattern = "*.*";

// Fills *spec (whose raw already holds value); 1 valid, 0 rejected. Prints nothing.
// A value without drive, '\', '/' or ':' is a bare name: kept as written,
// name_only and one_level 1. Any other value is resolved and made canonical:
// dir_part through its last '\', name_pattern the rest ("*.*" for a directory).
int validate_exclusion(Host& host, const char* value, ExcludeSpec* spec);

// Replaces the resolved path in spec->text by its canonical form, with "\*.*"
// appended when it names a directory. 0 when that does not fit text
// (text unchanged), else 1.
int canonicalize_exclusion(FileSpec* spec);
