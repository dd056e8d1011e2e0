// The name "a" stores for an input path, shared by every program that must
// agree with it on what a member is (the lister deciding what an archive
// already holds): typed components that carry host bytes are replaced by
// the DOS forms of the host entries they reach, then make_stored_name.
#pragma once

#include <string>
#include <string_view>

#include "lzh/member_name.h"

// Whether the components hold one that is no code page 932 name as the
// lister writes it: host bytes given as they are (a shell's glob over host
// names), or a character a DOS name cannot hold. The first component that
// decides, in order, decides: a "." or ".." says no (no entry of its own to
// take a form from). *decided is false when none did.
bool holds_host_bytes(std::string_view components, bool* decided);

// The typed path with its components replaced by the DOS forms of the host
// entries they reached (drive and leading separator kept), so that no raw
// host bytes reach the archive's names; `dos` itself when that cannot be.
std::string with_host_forms(const std::string& dos, const std::string& host);

// holds_host_bytes for one typed path after another, the folder part's
// verdict kept for the files that follow in the same folder.
class HostBytesCheck {
 public:
  bool holds(const std::string& dos);

 private:
  std::string folder_;
  bool set_ = false, decided_ = false, held_ = false;
};

// The stored name "a" gives a response line naming a file: the line in its
// cp932 form, host forms where it holds host bytes (the host found as "a"
// finds it), then make_stored_name. False (with a reason) as that.
bool input_stored_name(const std::string& line, bool with_dirs, HostBytesCheck* check, StoredName* out,
                       std::string* why);

// input_stored_name for the lines of a list, one folder after another: a
// line is `folder` (as listed, with its last separator) and `name`. The
// folder's part is worked out once; a name of plain ASCII is then joined
// to it as input_stored_name would join it. Gives the stored path and its
// name_key; false where input_stored_name is false.
class ListedNames {
 public:
  bool stored(std::string_view folder, std::string_view name, std::string* path, std::string* key);

 private:
  bool slow(std::string_view folder, std::string_view name, std::string* path, std::string* key);
  HostBytesCheck check_;
  std::string folder_;       // as listed
  std::string folder_cp932_; // its cp932 form
  std::string dir_, dir_key_;
  bool folder_set_ = false, folder_ok_ = false;
  bool folder_decided_ = false, folder_bytes_ = false;
  std::string scratch_;
};
