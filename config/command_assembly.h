// The command text from the program's arguments and "@" command files.
#pragma once

#include "config/command_text.h"
#include "config/line_file.h"

// Appends one blank, then each argument and a blank, replacing "@FILE" by
// the option lines of FILE. 0 after a printed failure (file not opened, or
// the text would pass its limit), else 1.
int assemble_command_text(int argc, char** argv, CommandText* text);

// Option lines of a command file. 1 read (used or not), 0 cannot open.
int read_command_file(const char* base_name, const char* file_name, CommandText* text);

// Appends the option lines up to the next section header (pushed back, 1)
// or the end of the file (0).
int read_option_lines(LineFile* file, CommandText* text);

// Argument 0 without drive, directory and extension, upper-cased, at most 8 characters.
std::string program_base_name(const char* argv0);
