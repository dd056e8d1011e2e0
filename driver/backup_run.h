// The backup pipeline: the lister's response file and run, the conversion of
// its list into LHA's response file, the "LHA a" run, and the removal of the
// intermediate files as /KEEP and /DELETE say.
#pragma once

#include <string>

#include "driver/run_settings.h"

// Removes the blanks (0x09..0x0D, 0x20) at the end of text, in place.
void trim_trailing_blanks(char* text);

// LHA's response file: the first response_name text when it names a
// directory, else the work directory in front of it.
std::string lha_response_path(const RunSettings& s);

// "LHA a " + one switch word ("-x", "-x" + options, "-" + options, or
// nothing) + " " + archive name + " @" + response file.
std::string lha_command_line(const RunSettings& s, const std::string& response_path);

// Runs the pipeline on `s`. 1 when it finished (LHA's response file written
// and, with opt_exec, LHA run without fault), 0 after printed messages (a
// lister exit code of 1 is silent: the lister has said why).
int run_backup(const RunSettings& s);
// The same on run_settings().
int run_backup();
