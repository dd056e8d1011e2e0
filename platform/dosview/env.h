// Environment variables as the DOS side sees them: host absolute paths are
// shown in DOS form through the drive map (TMP=/tmp reads C:\tmp), a host
// PATH becomes ";"-separated DOS directories (entries outside every drive
// left out). Values already in DOS form, or outside every drive, unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Exact, case-sensitive name. nullopt when unset.
std::optional<std::string> env_get(const char* name);
// PATH entries in DOS form, in order.
std::vector<std::string> env_path_dirs();
