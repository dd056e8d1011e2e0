// PELTIX.INI: the [peltix] common settings and the [zarbel] default options.
#pragma once

#include <cstdint>

#include "config/command_text.h"
#include "config/line_file.h"
#include "config/sections.h"

constexpr char kConfigFileName[] = "PELTIX.INI";

// "peltix" (read_common_settings) and "zarbel" (read_option_lines into the
// text that config_read fills).
extern const SectionEntry SECTION_TABLE[];
constexpr int16_t kSectionTableCount = 2;

// Reads PELTIX.INI from the current directory when it is trusted (see
// platform/dir_trust.h), else from the directory of the running program
// (argv0; none when that cannot be told). Appends the [zarbel] option lines
// to *text.
// 0 when no configuration file could be opened, else 1. Prints nothing.
int config_read(Host& host, const char* argv0, CommandText* text);

// The [peltix] handler: a "DEBUG" key sets *debug to 1 for the value "ON"
// (exactly), else to 0; other keys are passed over. 1 at a header (pushed
// back), 0 at the end of the file.
int read_common_settings(LineFile* file, int16_t* debug);

// The [peltix] DEBUG setting (0 at start).
int debug_setting();
