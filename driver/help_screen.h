// The help screen that /HELP and /? print instead of a backup.
#pragma once

#include <cstddef>

constexpr size_t kHelpLineCount = 22;

// Screen lines in UTF-8 source form, printed as cp932. Line 1 is the format
// "%s Version %s" for the program name and version.
extern const char* const HELP_LINES[kHelpLineCount];

// The screen where the user reads English: the options as COMMAND_TABLE
// takes them, with their real names. Line 1 is the same format. ASCII.
extern const char* const HELP_LINES_ENGLISH[];
extern const size_t kHelpLineCountEnglish;

// Writes the screen in the user's language (the 22 lines of the system's
// own screen, or the English one), each line with "\n", to standard output
// and flushes it.
void print_help();
