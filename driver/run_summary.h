// The driver's closing line of a finished run, on standard error: how long
// the run took, the archive, and whether entries were left out. Japanese
// (the system's own voice) where the locale is unset, C, POSIX or ja_*,
// English under any other locale.
#pragma once

#include <chrono>
#include <string>

#include "driver/backup_run.h"
#include "driver/run_settings.h"

// The line for a run that ended with `result` after `seconds`; empty for a
// run that did not finish (it has said why). cp932 bytes.
std::string run_summary_line(BackupResult result, const RunSettings& s, double seconds, bool english);

// Prints run_summary_line for the run begun at `started`.
void print_run_summary(BackupResult result, const RunSettings& s, std::chrono::steady_clock::time_point started);
