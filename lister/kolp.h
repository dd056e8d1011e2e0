// KOLP.EXE, the directory lister: lists the files below its start
// paths, one line each, for the backup driver or a user.
// Exit code 0 when files were listed, 2 when none matched (the list is
// written, empty), 3 when entries were left out (each named, the list
// ending in "# left out: N"), 1 after an error that stops the listing or
// a start that cannot be listed.
#pragma once

#include "platform/host.h"

constexpr int kExitListed = 0;
constexpr int kExitError = 1;
constexpr int kExitNothing = 2;
constexpr int kExitPartial = 3;

int kolp_run(Host& host, int argc, char** argv);
