// DOS names against host names: the DOS form of a host name and of a
// folder's entries, and the host entry a DOS name stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/dos_path.h"  // dos_name_equal_ci

// True when the path starts at a root ('\' or '/').
bool dos_is_rooted(std::string_view path);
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

// One host file name to its DOS form on its own, as dos_stand_in gives it
// (platform/dos_stand_in.h): cp932 when it converts, else a readable
// stand-in. Within a folder a form may also take "~N" to stay unique;
// host_entry_to_dos gives that form. False only for "", "." and "..".
bool host_name_to_dos(std::string_view host_name, std::string* dos_name);
// The same: every form is whole characters, so a separator may follow it.
bool host_dir_name_to_dos(std::string_view host_name, std::string* dos_name);
// The DOS form of entry `host_name` of folder `host_dir`, as
// dos_names_in_folder gives it (the form on its own when the folder has no
// such entry). False only for "", "." and "..".
bool host_entry_to_dos(const std::string& host_dir, std::string_view host_name, std::string* dos_name);

// The DOS forms of the entries `names` of host folder `host_dir` (as
// host_list_dir gives them), in the same order: each valid code page 932,
// unique in its folder without regard to case, and found again by
// dos_to_host. A name that code page 932 cannot write gets a readable
// stand-in.
std::vector<std::string> dos_names_in_folder(const std::string& host_dir, const std::vector<std::string>& names);
