// The archiver's commands. Each returns the process exit code:
// 0 everything asked was done; 1 some files or members failed, each one
// named in a message ("a" still writes the archive with everything else;
// x/e/t go on with the other members); 2 nothing was done (bad command
// line, archive unreadable or not writable).
#pragma once

#include "archiver/switches.h"
#include "platform/host.h"

constexpr int kExitOk = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitFailed = 2;

int command_add(Host& host, const LhaSwitches& o);
int command_list(Host& host, const LhaSwitches& o);
int command_verify(Host& host, const LhaSwitches& o);
int command_extract(Host& host, const LhaSwitches& o);
