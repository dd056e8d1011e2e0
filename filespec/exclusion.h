// Exclusion values: validation, canonical paths.
#pragma once

#include "filespec/file_spec.h"

// Fills *spec (whose raw already holds value); 1 valid, 0 rejected. Prints nothing.
int validate_exclusion(const char* value, ExcludeSpec* spec);
