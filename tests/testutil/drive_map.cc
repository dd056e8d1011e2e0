#include "tests/testutil/drive_map.h"

#include "platform/dosview/drives.h"

namespace testutil {

FaultHost& map_drives(const std::string& dosdrives, const std::string& host_cwd) {
  static FaultHost* host = new FaultHost;  // never destroyed: the map may be asked until the end
  host->fix_env("DOSDRIVES", dosdrives);
  host->fix_cwd(host_cwd);
  drives_init(*host);
  return *host;
}

}  // namespace testutil
