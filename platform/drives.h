// The DOS view of the host's file system: drive letters mapped to host
// folders by DOSDRIVES ("C=/;D=/srv/data"; C defaults to "/"), a current
// directory per drive, a current drive, and DOS<->host path translation.
// The host working directory always follows the current drive's directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr int kDriveCount = 26;          // A..Z, numbered 1..26
constexpr size_t kFullDirMax = 256;      // longest full current directory text we build

// Reads DOSDRIVES and the host working directory once; later calls do nothing.
// Bad entries are named in one warning line on stderr and ignored.
void drives_init();
// For tests: forget the state and start again from these values.
void drives_init_from(const std::string& dosdrives, const std::string& host_cwd);

bool drive_exists(int drive);            // 1 = A
// Host folder of a drive (no trailing '/', except the root "/"); empty if none.
std::string drive_host_root(int drive);

int current_drive();                     // 1 = A
// Makes `drive` current; 0 when it is current afterwards, else -1 (unchanged).
int select_drive(int drive);
// Current directory of drive `letter` (0: the current drive) below its root,
// without drive or leading backslash ("" at the root). 0, or -1 if unreadable.
int drive_current_dir(char letter, char* buf, size_t size);
// "C:\" + drive_current_dir, in one buffer shared by all calls; null on failure
// (also when a name on the way cannot be carried). drive 0 is the current
// drive. The text is at most kFullDirMax - 1 bytes: callers with smaller
// buffers must check its length.
const char* full_current_dir(int drive);
// Changes directory. "X:..." changes drive X's directory and then selects X.
// Relative paths start at the drive's current directory, "\..." at its root;
// ".." never climbs above the root. -1 when the change fails (nothing changed).
int change_to_path(const char* path);
// change_to_path(target), then change_to_path(origin).
void restore_dirs(const char* target, const char* origin);

// Translates a DOS path (drive optional, relative or absolute, '\' or '/')
// to a host path. Existing names are matched case-insensitively (exact first,
// else the first in host byte order); cp932 names map to UTF-8, and a name in
// the reversible form of host_name_to_dos is found again. A missing last
// component is kept as written (for files to create). False when the drive
// does not exist or a directory before the last component is missing.
bool dos_to_host(std::string_view dos_path, std::string* host_path);

// Host absolute path to DOS form ("C:\home\me"), using the drive whose folder
// contains it most closely. False when no drive contains it.
bool host_to_dos(std::string_view host_path, std::string* dos_path);

// One host file name to its DOS form: cp932 when it converts, else the host
// bytes unchanged (which dos_to_host finds again by existence, unless a file
// whose name is those bytes read as cp932 exists beside it).
// False for a name that no DOS form can carry: one holding a '\' that is not
// the second byte of a double-byte character, and "." or "..".
bool host_name_to_dos(std::string_view host_name, std::string* dos_name);
// As host_name_to_dos, for a folder name that a separator will follow: false
// also when the form ends in a lone lead byte, which would take the
// separator as its second byte ("caf\xe9" is fine as a file, not as a folder).
bool host_dir_name_to_dos(std::string_view host_name, std::string* dos_name);

// The DOS forms of the entries `names` of host folder `host_dir` (as
// host_list_dir gives them), in the same order: each valid code page 932,
// unique in its folder without regard to case, and found again by
// dos_to_host. A name that code page 932 cannot write gets a readable
// stand-in.
std::vector<std::string> folder_dos_names(const std::string& host_dir, const std::vector<std::string>& names);
