// Runs a real program as a child and collects what it wrote and its exit code.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testutil {

struct ProgramResult {
  int exit_code = -1;      // 0..255; -1 when it did not exit normally
  int signal = 0;          // signal number when it was killed
  std::string out;         // standard output, raw bytes
  std::string err;         // standard error, raw bytes
};

struct ProgramOptions {
  std::string cwd;                                     // empty: inherit
  // Variables to set (value) or remove (nullopt) on top of the test's own environment.
  std::map<std::string, std::optional<std::string>> env;
  bool clear_env = false;                              // start from an empty environment
  std::string stdin_data;
  int timeout_seconds = 120;                           // the child is killed after this
  // Standard error on a pseudo-terminal in raw mode (no CR before LF), 160
  // columns wide, instead of a pipe.
  bool stderr_on_terminal = false;
};

// argv[0] is the program's host path (or a name found on the host PATH).
ProgramResult run_program(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// Host path of one of the built programs: "zarbel", "KOLP.EXE", "LHA.EXE".
std::string bin_path(const std::string& name);
// Host path inside the read-only shared folder.
std::string shared_path(const std::string& rel);
// True when a host command can be found on PATH (for optional peers).
bool have_command(const std::string& name);

}  // namespace testutil
