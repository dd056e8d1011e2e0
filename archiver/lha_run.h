// LHA.EXE's core: the command line (the program name first), run against
// `host`. The exit code: 0 done, 1 some files or members failed, 2 failed.
#pragma once

#include "platform/host.h"

int lha_run(Host& host, int argc, char** argv);
