// DOS names against host names: splitting DOS paths into components,
// case-insensitive comparison, and finding a DOS name among the entries of a
// host folder. Platform code only; others use drives.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when the path starts at a root ('\' or '/').
bool dos_is_rooted(std::string_view path);
// Equal when ASCII letters outside double-byte characters are folded.
bool dos_name_equal_ci(std::string_view a, std::string_view b);
// True when a DOS name can be followed by a separator without the separator
// becoming the second byte of a double-byte character.
bool dos_name_ends_clean(std::string_view dos_name);
// Finds the host entry in folder `host_dir` for one DOS name: the name
// converted to UTF-8, then its bytes unchanged, then the entry whose form
// among the folder's forms (unique ignoring case) matches without regard to
// case. False when none.
bool find_host_name(const std::string& host_dir, std::string_view dos_name,
                    std::string* host_name);
// The host name to create for a DOS name that does not exist yet: UTF-8 when
// it converts, else its bytes.
std::string new_host_name(std::string_view dos_name);
