// Member names: how a DOS path becomes a stored name, how stored names are
// compared (as DOS does: ASCII letters without case), and the checks that
// keep extraction inside its target folder. Stored names are code page 932
// bytes with '\' between components; a '\' that is the second byte of a
// double-byte character is no separator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/dos_path.h"

constexpr size_t kMaxStoredPathBytes = 4096;  // longer names are not stored (the host's path limit)

struct StoredName {
  std::string dir;   // components joined by '\', empty for none
  std::string name;  // last component
  std::string path() const { return dir.empty() ? name : dir + "\\" + name; }
};

// Control characters that no stored name may hold: all below 0x20 except
// the tab, and DEL. Such names are neither stored nor extracted.
bool has_control_char(std::string_view name);
// The name with every control character (tab included) shown as '?', for
// messages and listings: a name never drives the terminal.
std::string printable_name(std::string_view name);

// The components of a DOS path joined by '\', as split_dos_path finds them.
std::string joined_dos_path(std::string_view path);

// The stored name of a file given by DOS path: drive and leading '\'
// dropped, "." components dropped, ".." refused. Without `with_dirs` only the
// last component is kept. False (with a reason) when nothing sensible is left.
bool make_stored_name(std::string_view dos_path, bool with_dirs, StoredName* out, std::string* why);

// The key two stored names are equal by: components joined by '\', ASCII
// letters upper-cased, double-byte characters unchanged.
std::string name_key(std::string_view stored_path);

// Checks a member's stored path for extraction. Refused: a ".." component,
// control characters (has_control_char), nothing left. A drive prefix (a
// letter and ':' at the start, as in "C:" or "C:\") and a leading '\'
// (several DOS and Mac writers store one) are dropped and *rooted set, so
// the member still lands inside the target. A ':' elsewhere is an ordinary
// character on this host. "." components are dropped.
// True with the components in *parts.
bool check_member_path(std::string_view stored_path, std::vector<std::string>* parts, std::string* why,
                       bool* rooted);

// The same checks for an exact host path ('/' between components, any
// other byte belongs to a name, so "C:" is a name, not a drive).
bool check_host_path(std::string_view host_path, std::vector<std::string>* parts, std::string* why,
                     bool* rooted);

// Whether a stored path ends with a separator (not the second byte of a
// double-byte character): a folder, as some DOS writers mark one.
bool ends_with_separator(std::string_view stored_path);

// A stored component as a host (UTF-8) name. Code page 932 is converted; a
// name that is UTF-8 which code page 932 cannot write is the platform's
// reversible form of a host name and is taken as it is.
std::string host_component(const std::string& stored);

// The DOS wildcard match (dos_wildcard.h) of a pattern against a stored
// path or its last component.
bool member_matches(std::string_view pattern, std::string_view stored_path);
