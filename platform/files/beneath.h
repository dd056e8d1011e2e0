// Opening a host path below a start folder one component at a time, so that
// no folder on the way is reached through a symbolic link, whatever another
// user swaps in meanwhile. The start itself is named by the user and may be
// reached through links; below it, every folder is opened relative to its
// parent's descriptor without following a link, and the last component is
// never followed either (a link there is reported, not opened). Where the
// kernel has openat2 with RESOLVE_NO_SYMLINKS the whole path is resolved in
// one call; elsewhere the same is done component by component.
//
// Paths below the start are host paths with '/' between components; empty
// and "." components are passed over, and ".." is refused (kOutside).
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

struct stat;

enum class BeneathStatus {
  kOk,
  kLinkOnWay,  // a folder on the way is (now) a symbolic link
  kLinkAtEnd,  // the last component is a symbolic link, not followed
  kMissing,    // a component does not exist
  kDenied,     // no permission for a component
  kNotFolder,  // a component on the way is no folder
  kOutside,    // ".." in the path
  kError,      // any other failure (errno tells)
};

// What a link among the folders on the way may do.
enum class WayLinks {
  kRefuse,   // never followed
  // Followed only when it cannot be another user's doing: the link belongs
  // to root or to the running user, and so does the folder holding it,
  // which neither its group nor others may write. Its target is walked by
  // the same rule (a chain is judged link by link) and may lead anywhere.
  kTrusted,
};

// Opens the folder named by the user (links followed) as a start, O_PATH.
// -1 with errno on failure; the caller closes it.
int open_start_folder(Host& host, const std::string& host_dir);

// Opens `rel` below the folder `start_fd` with open(2) `flags` (O_NOFOLLOW
// and O_CLOEXEC are always added; `mode` when O_CREAT is among them). An
// empty `rel` opens the start itself. *fd is -1 unless kOk.
BeneathStatus open_beneath(Host& host, int start_fd, std::string_view rel, int flags, int* fd,
                           WayLinks links = WayLinks::kRefuse, unsigned mode = 0);

// The folder holding rel's last component, opened (O_PATH) as open_beneath
// opens folders, and that component's name. For an empty `rel`, a copy of
// the start and ".". *dir_fd is -1 unless kOk.
BeneathStatus open_parent_beneath(Host& host, int start_fd, std::string_view rel, int* dir_fd, std::string* last,
                                  WayLinks links = WayLinks::kRefuse);

// The metadata of rel's last component itself (a link is not followed),
// reached as open_beneath reaches it: a reader tells a link from a file
// without a second lookup of the path.
BeneathStatus lstat_beneath(Host& host, int start_fd, std::string_view rel, struct stat* st,
                            WayLinks links = WayLinks::kRefuse);

// The target of the link `name` in the folder `dir`, whatever its length.
// False with errno set when it is no link or cannot be read.
bool read_link_at(Host& host, int dir, const std::string& name, std::string* target);

// A whole host path: relative ones below the current directory, absolute
// ones below "/", links on the way followed as `links` says.
BeneathStatus open_host_path(Host& host, const std::string& host_path, int flags, int* fd,
                             WayLinks links = WayLinks::kTrusted, unsigned mode = 0);

// A short English reason for a status that is no kOk ("a folder on the path
// is a symbolic link").
const char* beneath_status_text(BeneathStatus st);
