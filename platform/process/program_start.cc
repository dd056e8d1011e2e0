#include <cstring>

#include "platform/dosview/dos_names.h"
#include "platform/dosview/drives.h"
#include "platform/dosview/env.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/process/spawn.h"

namespace {

// Batch files through COMSPEC, and the interpreter stand-in, can lead back
// to themselves; beyond this depth a start fails instead of looping.
constexpr int kMaxStartNesting = 8;
int g_nesting = 0;

class Nesting {
 public:
  Nesting() { ++g_nesting; }
  ~Nesting() { --g_nesting; }
};

}  // namespace

int program_start(Host& h, const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty() || g_nesting >= kMaxStartNesting) return kStartFailed;
  Nesting nesting;
  std::string found;
  if (!search_program(h, argv[0], &found)) {
    if (!dos_name_equal_ci(argv[0], "COMMAND")) return kStartFailed;
    std::vector<std::string> args(argv.begin() + 1, argv.end());
    return run_in_child(h, [&h, &args] { return interpreter_run(h, args); });
  }
  if (dos_name_equal_ci(split_path(found).ext, ".BAT")) {
    std::optional<std::string> comspec = env_get(h, "COMSPEC");
    if (!comspec || comspec->empty()) return kStartFailed;
    std::vector<std::string> via{*comspec, "/c", found};
    via.insert(via.end(), argv.begin() + 1, argv.end());
    // COMSPEC names the interpreter's file itself; only a name that is no
    // file (a bare "command") goes through the program search.
    std::string shell, shell_host;
    if (search_file(h, *comspec, &shell) && !dos_name_equal_ci(split_path(shell).ext, ".BAT") &&
        dos_to_host(shell, &shell_host))
      return spawn_and_wait(h, shell_host, via);
    return program_start(h, via);
  }
  std::string host;
  if (!dos_to_host(found, &host)) return kStartFailed;
  return spawn_and_wait(h, host, argv);
}
