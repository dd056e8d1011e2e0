/*
 * Tests the effective user id, so set-user-ID root programs count too.
 */
#include "platform/files/link_policy.h"

#include <unistd.h>

bool running_as_root() { return geteuid() == 0; }
