// The backup pipeline: the lister's response file and run, the conversion of
// its list into LHA's response file, the "LHA a" run, and the removal of the
// intermediate files as /KEEP and /DELETE say. The caller holds the work
// directory's lock throughout.
#pragma once

#include <string>

#include "driver/run_settings.h"
#include "platform/host.h"

enum class BackupResult {
  kFailed,   // stopped; its messages printed (a lister exit code of 1 is
             // silent: the lister has said why)
  kDone,     // LHA's response file written and, with opt_exec, LHA run without fault
  kPartial,  // as kDone, but the lister or LHA left entries out (said so)
};

// Removes the blanks (0x09..0x0D, 0x20) at the end of text, in place.
void trim_trailing_blanks(char* text);

// LHA's response file: the first response_name text when it names a
// directory, else the work directory in front of it.
std::string lha_response_path(const RunSettings& s);

// "LHA a " + one switch word ("-x", "-x" + options, "-" + options, or
// nothing) + " " + archive name + " @" + response file.
std::string lha_command_line(const RunSettings& s, const std::string& response_path);

// Runs the pipeline on `s`. After a stop signal the child is ended, the
// intermediate files go (unless /KEEP) and the result is kFailed.
BackupResult run_backup(Host& host, const RunSettings& s);
