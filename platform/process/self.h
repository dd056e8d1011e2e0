// Where the running program's own file is, as the host reports it.
#pragma once

#include <string>

#include "platform/host.h"

// The running executable's full path in DOS form ("C:\opt\zb\bin\zarbel").
// False when the host cannot tell or no drive contains the file.
bool program_own_path(Host& host, std::string* dos_path);
