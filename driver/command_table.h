// The backup driver's command definitions: three positional parameters and
// twelve options, ended by a null entry. The working fields start cleared;
// cli_parse fills them.
#pragma once

#include <cstddef>

#include "cli/parser.h"

constexpr size_t kCommandDefCount = 15;  // without the null entry

extern CommandDef COMMAND_TABLE[kCommandDefCount + 1];
