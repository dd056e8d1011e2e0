// The DOS view of the host's file system: drive letters mapped to host
// folders by DOSDRIVES ("C=/;D=/srv/data"; C defaults to "/"), a current
// directory per drive, a current drive, and DOS<->host path translation.
// The host working directory always follows the current drive's directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosview/dos_names.h"  // the host names' DOS forms
#include "platform/host.h"

constexpr int kDriveCount = 26;          // A..Z, numbered 1..26
constexpr size_t kFullDirMax = 256;      // longest full current directory text we build

// Makes the drive map afresh from DOSDRIVES and the working folder as
// `host` has them, and reaches the host through `host` from then on (see
// view_host.h): each program's core calls it once at its start. Bad entries
// are named in one warning line on stderr and ignored. (Code that asks
// before any core called this gets the map of the real host.) The map is
// process-wide: it is made once per program, and threading it through every
// DOS path would touch every caller for nothing.
void drives_init(Host& host);
// `host` is going away: if the map reaches the host through it, the real
// host serves from now on (the map itself stays).
void drives_forget_host(const Host& host);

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
// to a host path. A name is looked for as its UTF-8 form, then as its bytes,
// then among the DOS forms of the folder's entries (dos_names_in_folder)
// without regard to case, which finds every stand-in again. A missing last
// component is kept as written (for files to create). False when the drive
// does not exist or a directory before the last component is missing.
bool dos_to_host(std::string_view dos_path, std::string* host_path);

// The components of a host path ('/' between them), "." and ".." taken
// lexically, empty ones dropped.
std::vector<std::string> host_path_parts(std::string_view host_path);

// Host absolute path to DOS form ("C:\home\me"), using the drive whose folder
// contains it most closely. False when no drive contains it.
bool host_to_dos(std::string_view host_path, std::string* dos_path);

