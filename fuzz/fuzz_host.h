// The host of a fuzz target that runs code on the drive map: a FaultHost
// with the target's own DOSDRIVES, working folder and variables, from which
// the map is made (and made again by every core run, as at a start).
#pragma once

#include <string>

#include "platform/dosview/drives.h"
#include "tests/testutil/fault_host.h"

// The FaultHost placed like the target's one: same drives and folder.
inline void fuzz_place(testutil::FaultHost& host, const std::string& dosdrives, const std::string& cwd) {
  host.fix_env("DOSDRIVES", dosdrives);
  host.fix_cwd(cwd);
}

// The target's one host, never destroyed: the map may be asked until the end.
inline testutil::FaultHost& fuzz_host() {
  static testutil::FaultHost* host = new testutil::FaultHost;
  return *host;
}

// Places the target's host and makes the drive map from it.
inline testutil::FaultHost& fuzz_map_drives(const std::string& dosdrives, const std::string& cwd) {
  fuzz_place(fuzz_host(), dosdrives, cwd);
  drives_init(fuzz_host());
  return fuzz_host();
}
