// Shared set-up of the fuzz targets that run whole programs in-process.
#pragma once

#include <cstdlib>
#include <string>

// Adds -close_fd_mask=3 to libFuzzer's arguments: the programs report every
// refusal on stdout/stderr, and libFuzzer still reports crashes.
inline void quiet_program_output(int* argc, char*** argv) {
  static std::string quiet = "-close_fd_mask=3";
  static char** args = new char*[*argc + 2];
  for (int i = 0; i < *argc; ++i) args[i] = (*argv)[i];
  args[*argc] = quiet.data();
  args[*argc + 1] = nullptr;
  *argc += 1;
  *argv = args;
}

// A fresh folder /tmp/NAME.XXXXXX for one fuzzing run.
inline std::string make_fuzz_root(const char* name) {
  std::string tmpl = std::string("/tmp/") + name + ".XXXXXX";
  if (!mkdtemp(tmpl.data())) abort();
  return tmpl;
}
