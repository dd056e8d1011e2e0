// Environment variables as the DOS side sees them: host absolute paths are
// shown in DOS form through the drive map (TMP=/tmp reads C:\tmp), a host
// PATH becomes ";"-separated DOS directories (entries outside every drive
// left out). Values already in DOS form, or outside every drive, unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

// A variable of `host`'s environment: exact, case-sensitive name; nullopt
// when unset.
std::optional<std::string> env_get(Host& host, const char* name);
// PATH entries in DOS form, in order. The children started through `host`
// get its environment, so the program they run is found by what they see.
std::vector<std::string> env_path_dirs(Host& host);

// The one variable a backup adds to the lister's environment: the DOS name
// of the archive file that the run updates (see KOLP.EXE /ARCHIVE=).
constexpr const char* kStateArchiveVariable = "ZARBEL_STATE_ARCHIVE";
