// The archiver's command line:
//   LHA.EXE a [-SWITCHES] ARCHIVE [@RESPONSE]... [FILE]...
//   LHA.EXE l|t [-SWITCHES] ARCHIVE [NAME]...
//   LHA.EXE x|e [-SWITCHES] ARCHIVE [DIR\] [NAME]...
// Switch words begin with '-' and stand before the archive name; each letter
// may carry one digit:
//   x  store directory names (x0: only the file name, the default)
//   r  r or r2: also add what lies below a named directory; r0: off
//   z  store without compression (-lh0-)
//   n  no progress display
//   v  l: the stored DOS name beside each name
//   o5 o6 o7  method -lh5- (default), -lh6-, -lh7-
// Anything else is an error. ".LZH" is added to an archive name without an
// extension.
#pragma once

#include <string>
#include <vector>

enum class Command { kAdd, kList, kVerify, kExtract, kExtractFlat };

// One run of LHA.EXE as its command line gives it: the command, the
// switches and the names.
struct LhaSwitches {
  Command command = Command::kList;
  bool store_dirs = false;
  bool recurse = false;
  bool store_only = false;
  bool no_progress = false;
  bool show_dos_names = false;
  const char* method = "-lh5-";
  std::string archive;                      // DOS path, extension added
  std::vector<std::string> response_files;  // "@" words, without the '@'
  std::vector<std::string> names;           // files to add, or members to select
  std::string target_dir;                   // x/e: "DIR\" as written, empty: current
};

// False with a message text in *why for a command line that cannot be right.
bool parse_command_line(const std::vector<std::string>& args, LhaSwitches* o, std::string* why);

// "NAME" -> "NAME.LZH" when the last component has no extension.
std::string with_archive_extension(const std::string& dos_path);
