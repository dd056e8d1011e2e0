// The drive map made afresh for a test, as a program's start makes it:
// from a FaultHost whose DOSDRIVES and working folder are the ones given.
// The host is one for the whole test program, so the map never outlives it.
#pragma once

#include <string>

#include "tests/testutil/fault_host.h"

namespace testutil {

// The host the map was made from (fix more on it as the test needs).
FaultHost& map_drives(const std::string& dosdrives, const std::string& host_cwd);

}  // namespace testutil
