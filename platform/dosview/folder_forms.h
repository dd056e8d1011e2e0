// The DOS forms of host folders' entries, kept per folder so that resolving
// many paths reads each folder once. A folder is read again when its stamp
// says it changed. Platform code only; others use drives.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The host entry of `host_dir` whose form is `dos_name` ignoring case.
bool folder_host_name(const std::string& host_dir, std::string_view dos_name, std::string* host_name);
// The form of entry `host_name` of `host_dir`; false when the folder has no
// such entry (or cannot be read).
bool folder_entry_form(const std::string& host_dir, std::string_view host_name, std::string* dos_name);
// The forms of `names`, the entries of `host_dir` as the caller read them;
// kept in the cache for the lookups that follow.
std::vector<std::string> cached_folder_forms(const std::string& host_dir, const std::vector<std::string>& names);
