// The work directory for the intermediate files: the value of TMP when it is
// set, else the full current directory; always ending in one backslash and
// at most kWorkDirSize - 1 characters (a longer one is refused, not cut).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/host.h"

enum class WorkDirResult { kOk, kTooLong, kNoCurrentDir };

// From the value of TMP (nullopt: unset) and the full current directory
// (null: unreadable). *out gets the work directory, or on kTooLong the text
// that was too long.
WorkDirResult make_work_dir(const std::optional<std::string>& tmp, const char* current_dir,
                            std::string* out);

// Reads TMP and the current directory and fills work_dir (size bytes).
// 1, or 0 after a printed message.
int settle_work_dir(Host& host, char* work_dir, size_t size);
