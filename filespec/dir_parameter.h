// Positional parameters whose values are directory or file specifications.
#pragma once

#include <cstdint>

#include "filespec/file_spec.h"
#include "platform/host.h"

// Reads parameter `name` into specs[0..] (room for kMaxSpecValues), each
// split at its markers and resolved. 1 with *count set (0 when absent), 0
// after a printed failure (count not stored).
int get_dir_parameter(Host& host, const char* name, int16_t* count, FileSpec* specs, const char* facility);
