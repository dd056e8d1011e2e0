/*
 * Judges a folder by the owner and write bits of its stat result; an empty name, a failed lookup
 * or a missing current directory answers false.
 */
#include "platform/files/dir_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosview/drives.h"
#include "platform/dosview/view_host.h"

bool host_dir_trusted(const std::string& host_dir) {
  struct stat st;
  if (host_dir.empty() || view_host().stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  bool owner_ok = st.st_uid == geteuid() || st.st_uid == 0;
  // The sticky bit is not consulted: 01755 passes, 01777 fails.
  return owner_ok && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool current_dir_trusted() {
  const char* here = full_current_dir(0);
  std::string host;
  return here != nullptr && dos_to_host(here, &host) && host_dir_trusted(host);
}
