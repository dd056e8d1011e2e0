// Whether a folder may supply programs and settings to this process: it
// belongs to the running user or to root, and neither its group nor others
// may write into it (so a sticky, world-writable folder is not trusted).
#pragma once

#include <string>

// For a host folder; false when it cannot be examined or is no folder.
bool host_dir_trusted(const std::string& host_dir);

// For the current directory of the current drive.
bool current_dir_trusted();
