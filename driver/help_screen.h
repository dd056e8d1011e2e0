// The help screen that /HELP and /? print instead of a backup.
#pragma once

#include <cstddef>

constexpr size_t kHelpLineCount = 22;

// Screen lines in UTF-8 source form, printed as cp932. Line 1 is the format
// "%s Version %s" for the program name and version.
extern const char* const HELP_LINES[kHelpLineCount];

// Writes the 22 lines, each with "\n", to standard output and flushes it.
void print_help();
