// Whether this process runs as root, for the few rules that differ then
// (restored modes, how extraction names new files).
#pragma once

bool running_as_root();
