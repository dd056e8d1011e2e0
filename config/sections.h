// Files divided into sections by header lines "[name...]", read by a table
// of section handlers.
#pragma once

#include <cstdint>

#include "config/line_file.h"

// Reads the lines after its header; pushes back the next header and returns
// 1, or returns 0 at the end of the file.
using SectionHandler = int (*)(LineFile* file, int16_t argument);
using DefaultSectionHandler = int (*)(LineFile* file);

struct SectionEntry {
  const char* section_name;  // lower case
  SectionHandler section_handler;
  int16_t handler_argument;
};

// True when `text` (what follows the "[") begins with `name`, ASCII letters
// compared without regard to case. The rest of the header is not examined.
bool section_matches(const char* text, const char* name);

// Dispatches each header line to the first entry whose name it begins with
// (other lines, and headers no entry takes, go to default_handler when there
// is one, else are passed over) while the handlers return 1. Returns the last
// handler's result, with 0 (end of the file) given as 1.
int read_sections(LineFile* file, const SectionEntry* table, int16_t count,
                  DefaultSectionHandler default_handler);
