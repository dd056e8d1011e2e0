// The lister's response file "_KOLP_.RES" in the work directory, the name of
// its output list "_TEMP_.DAT", and the front of its command line.
#pragma once

#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "platform/host.h"

constexpr int kListerNameCount = 3;
extern const char* const LISTER_NAMES[kListerNameCount];  // tried in this order

extern const char* const kListerResponseName;  // "_KOLP_.RES"
extern const char* const kListerListName;      // "_TEMP_.DAT"

// The response file's lines, in order: "/BAT/NOHEAD/NOTRAIL", "/OUT=" and
// the list, "/RECURSE" (with opt_recurse), the sort text (sort_given), the
// since text or a bare "/SINCE", the before text, the exclusion text.
std::vector<std::string> lister_response_lines(const RunSettings& s, const std::string& list_path);

// The first of LISTER_NAMES found in the current directory or along PATH;
// empty when none is.
std::string find_lister();

// Writes the response file into s.work_dir and finds the lister. 1 with
// *command_line = NAME " @" response " ", *response_path and *list_path set;
// 0 after a printed message, the response file deleted if it was created.
int write_lister_response(Host& host, const RunSettings& s, std::string* command_line,
                          std::string* response_path, std::string* list_path);
