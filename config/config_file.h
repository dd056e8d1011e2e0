// PELTIX.INI: the [peltix] common settings and the [zarbel] default options.
#pragma once

#include "config/command_text.h"

// Reads PELTIX.INI from the current directory, else from the directory of
// the running program (argv0). Appends the [zarbel] option lines to *text.
// 0 when no configuration file could be opened, else 1. Prints nothing.
int config_read(const char* argv0, CommandText* text);

// The [peltix] DEBUG setting (0 at start).
int debug_setting();
