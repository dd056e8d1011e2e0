#include "platform/files/link_policy.h"

#include <sys/stat.h>
#include <unistd.h>

bool running_as_root() { return geteuid() == 0; }

bool link_rule_allows(unsigned euid, unsigned link_uid, unsigned target_uid) {
  return euid != 0 || link_uid == target_uid;
}

bool may_follow_link(const std::string& host_path) {
  struct stat l, t;
  if (lstat(host_path.c_str(), &l) != 0) return false;
  if (!S_ISLNK(l.st_mode)) return true;
  if (stat(host_path.c_str(), &t) != 0) return false;
  return link_rule_allows(geteuid(), l.st_uid, t.st_uid);
}
