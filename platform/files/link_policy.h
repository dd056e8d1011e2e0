// When a symbolic link may be followed. A process running as root follows a
// link only when the link's owner also owns what it points to (the rule
// Linux applies in sticky folders), so that another user cannot point a
// root backup at a file they may not read. Other users follow links as
// the host lets them.
#pragma once

#include <string>

bool running_as_root();
// True when `host_path` is no symbolic link, or one that this process may
// follow under the rule above. False too when the link dangles.
bool may_follow_link(const std::string& host_path);
// The rule for one link whose owner is `link_uid`, pointing at a file owned
// by `target_uid`, for a process whose effective user is `euid`.
bool link_rule_allows(unsigned euid, unsigned link_uid, unsigned target_uid);
