// Environment variables as the DOS side sees them: host absolute paths are
// shown in DOS form through the drive map (TMP=/tmp reads C:\tmp), a host
// PATH becomes ";"-separated DOS directories (entries outside every drive
// left out). Values already in DOS form, or outside every drive, unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

// A variable of `host`'s environment: exact, case-sensitive name; nullopt
// when unset.
std::optional<std::string> env_get(Host& host, const char* name);
// The same from this process's own environment, the one its children
// inherit: for what decides the program a child runs (PATH, COMSPEC), which
// must be what the child itself sees.
std::optional<std::string> env_get_inherited(const char* name);
// PATH entries in DOS form, in order (the inherited PATH).
std::vector<std::string> env_path_dirs();

// A variable set (nullopt: removed) for the children started while this
// lives; the value the host had is put back after.
class ChildVariable {
 public:
  ChildVariable(const char* name, const std::optional<std::string>& value);
  ~ChildVariable();
  ChildVariable(const ChildVariable&) = delete;
  ChildVariable& operator=(const ChildVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// The one variable a backup adds to the lister's environment: the DOS name
// of the archive file that the run updates (see KOLP.EXE /ARCHIVE=).
constexpr const char* kStateArchiveVariable = "ZARBEL_STATE_ARCHIVE";
