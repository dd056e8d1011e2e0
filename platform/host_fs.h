// Thin helpers over the Host's file system calls that the platform layer
// needs, on host paths (UTF-8 bytes, '/'-separated). Platform code only.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

enum class HostKind { kNone, kFile, kDir, kOther };

// What is at the path, following symbolic links (kNone when nothing is).
HostKind host_kind(Host& host, const std::string& path);
// True when a name exists at the path, a dangling symbolic link included.
bool host_lexists(Host& host, const std::string& path);
// True when the file may be executed (or the directory entered).
bool host_executable(Host& host, const std::string& path);
// Names in a folder (without "." and ".."), sorted by bytes. False (and
// no names) when the folder cannot be opened; a read that fails midway
// ends the list there.
bool host_list_dir(Host& host, const std::string& path, std::vector<std::string>* names);
// Every name of the open folder `fd` (read from where it stands), "." and
// ".." left out, in the host's order. False on a read error (the names
// read up to it stay in *names).
bool host_read_names(Host& host, int fd, std::vector<std::string>* names);
// Joins a folder and a name with one '/'.
std::string host_join(const std::string& dir, const std::string& name);
