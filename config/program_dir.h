// Where the running program lives, in DOS form.
#pragma once

#include <string>

#include "platform/host.h"

// Drive and directory (with its trailing backslash) of the program that
// argv0 names: a host path ("/opt/zb/bin/zarbel", "bin/zarbel"), a DOS path
// ("C:\BIN\ZARBEL.EXE"), or a bare name, which the shell found on PATH.
// Empty when it cannot be told.
std::string program_directory(Host& host, const char* argv0);
