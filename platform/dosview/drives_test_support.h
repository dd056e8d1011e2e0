// For tests only: the drive map set afresh, whatever DOSDRIVES says.
#pragma once

#include <string>

#include "platform/dosview/drives.h"

// Forgets the drive state and starts again from these values.
void drives_init_from(const std::string& dosdrives, const std::string& host_cwd);
