// KOLP.EXE's command line: "@FILE" arguments stand for the lines of FILE,
// everything is joined into one command text and parsed with the lister's
// own definition table.
#pragma once

#include <string>
#include <vector>

#include "lister/entry_filter.h"
#include "lister/entry_sort.h"
#include "lister/list_output.h"
#include "platform/host.h"

constexpr size_t kMaxStartValue = 80;      // a start, as the driver allows
constexpr size_t kOptionValueSize = 258;   // a value read back from the parser, with the NUL

struct ListerOptions {
  bool help = false;
  ListFormat format;
  std::string out_path;                 // empty: standard output
  bool recurse = false;
  SortOrder sort;                       // off unless /SORT is given
  DateWindow dates;
  std::vector<std::string> exclusions;  // as given
  std::vector<std::string> starts;      // as given; none: the current directory
  bool archive_given = false;           // /ARCHIVE=FILE
  std::string archive;
};

// The arguments after the program name joined by blanks, each "@FILE"
// replaced by the non-blank lines of FILE. False after a reported failure
// (a file that cannot be read, a text longer than the parser takes).
bool build_command_text(Host& host, int argc, char** argv, std::string* text);

// Parses the command text and reads every option. False after a reported
// failure (the usage text is printed for a bad command line).
// Dates are read against `host`'s today.
bool read_lister_options(Host& host, const std::string& text, ListerOptions* out);

void print_usage(bool to_stdout);
