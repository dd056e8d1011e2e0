// Starting host programs and waiting for them. Platform code only; others
// use process.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

// Runs the host file with argv (argv[0] as the child's own name) and the
// environment as `host` has it, started and waited for through `host`; waits.
// The exit code 0..255, kStartFailed when it cannot be executed,
// kKilledBySignal when a signal ended it.
int spawn_and_wait(Host& host, const std::string& host_path, const std::vector<std::string>& argv);

// Runs `body` in a child forked through `host` and waits; the child's
// result becomes its exit code (kKilledBySignal is passed on as a signal).
int run_in_child(Host& host, const std::function<int()>& body);

// The standard input and output of this process, replaced for a while and
// put back on destruction.
class StdRedirect {
 public:
  StdRedirect() = default;
  ~StdRedirect();
  StdRedirect(const StdRedirect&) = delete;
  StdRedirect& operator=(const StdRedirect&) = delete;
  // Opens the file to read from (false when it cannot be read).
  bool input_from(Host& host, const std::string& host_path);
  // Creates, truncates or appends; never follows a symbolic link at the last
  // component. False when it cannot be opened.
  bool output_to(Host& host, const std::string& host_path, bool append);
  // Puts the opened files in place of standard input and output.
  bool apply();

 private:
  int in_ = -1, out_ = -1;
  int saved_in_ = -1, saved_out_ = -1;
};
