// A start path (or a path exclusion) taken apart into the fixed
// directory it begins at, the directory levels below it, and the name
// pattern of the entries to list:
//   C:\WORK\*.TXT          base C:\WORK\, pattern *.TXT
//   C:\WORK\...\SUB\*.TXT  base C:\WORK\, then any directories ending in SUB
//   C:\USERS\*\DOCS        base C:\USERS\, one level of any name, then DOCS
// A one-level marker, like any directory component with wildcards, stands
// for one level; the recursion marker stands for the base and every
// directory below it, and the components after it for the end of the path
// of the directories listed.
#pragma once

#include <string>
#include <vector>

#include "cli/status.h"
#include "platform/host.h"

// Which directories below a base are meant, by their components below it.
struct DirPattern {
  std::vector<std::string> levels;  // one component pattern per level
  bool recursive = false;           // then any number of directories...
  std::vector<std::string> sub;     // ...whose last components match these

  // rel[0..depth) are the components of a directory below the base.
  bool matches(const std::vector<std::string>& rel, size_t depth) const;
};

struct StartSpec {
  std::string written;    // the value as given
  // Put in front of every path listed: the value as written with logical
  // names expanded and markers out, through its last separator (or the
  // drive's ':'); empty for the current directory.
  std::string prefix;
  std::string resolved;   // full DOS path of the base directory
  std::string host_base;  // host path of the base directory
  DirPattern dirs;
  std::string pattern;    // names of the entries listed
  // The pattern has no wildcards: where it names a directory, that
  // directory is listed whole.
  bool pattern_is_fixed = false;
};

// STS_NORMAL, or the status to report with the value: STS_INVDIRECTORY for
// a misplaced marker (or a value over 80 characters), else the status of the
// resolution (STS_NOTENV, STS_INVDRIVE, STS_INVDIRECTORY, STS_INVFILE).
StatusCode parse_start_spec(Host& host, const char* value, StartSpec* out);
