// The command text from the program's arguments and "@" command files.
#pragma once

#include <string>

#include "config/command_text.h"
#include "config/line_file.h"

constexpr size_t kBaseNameMax = 8;

// Appends one blank, then each argument and a blank, replacing "@FILE" by
// the option lines of FILE. 0 after a printed failure: a command file that
// cannot be opened (STS_NOTOPEND, facility the program's base name), or a
// text that would pass kCommandTextMax, here or already in config_read
// (STS_OVER, facility "ZARBEL"). Arguments after a failure are not looked at.
// Else 1.
int assemble_command_text(Host& host, int argc, char** argv, CommandText* text);

// Option lines of a command file: those above its first header when its
// first significant line is no header, else those of the first section
// whose header begins with base_name. 1 read (used or not), 0 cannot open
// (STS_NOTOPEND printed with base_name as the facility).
int read_command_file(Host& host, const char* base_name, const char* file_name, CommandText* text);

// Appends the option lines ('/' first) up to the next section header (pushed
// back, 1) or the end of the file (0): cut at '#', trailing white space
// removed, one blank behind. An option line longer than kLineMax characters
// whose rest is not all comment cannot be taken whole: the text is marked
// overflowed instead of taking half of it.
int read_option_lines(LineFile* file, CommandText* text);

// Argument 0 without drive, directory and extension, upper-cased, at most
// kBaseNameMax characters (a double-byte character is not split).
std::string program_base_name(const char* argv0);
