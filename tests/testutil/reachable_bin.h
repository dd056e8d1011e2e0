// The built programs where any user can run them. The build's bin folder
// may sit inside a private checkout (mode 0700, as mktemp -d makes it), out
// of reach for a child run as an unprivileged user. The first call copies
// zarbel, KOLP.EXE and LHA.EXE into a fresh 0755 folder under $TMPDIR (or
// /tmp), once per test program; the folder is removed when the program exits.
#pragma once

#include <string>

namespace testutil {

// The folder holding the copies; empty when they could not be made.
const std::string& reachable_bin_dir();
// Host path of the copy of one program ("zarbel", "KOLP.EXE", "LHA.EXE").
std::string reachable_bin_path(const std::string& name);

}  // namespace testutil
