// Thin wrappers over the host file system calls that the platform layer
// needs, on host paths (UTF-8 bytes, '/'-separated). Platform code only.
#pragma once

#include <string>
#include <vector>

enum class HostKind { kNone, kFile, kDir, kOther };

// What is at the path, following symbolic links (kNone when nothing is).
HostKind host_kind(const std::string& path);
// True when a name exists at the path, a dangling symbolic link included.
bool host_lexists(const std::string& path);
// True when the file may be executed (or the directory entered).
bool host_executable(const std::string& path);
// Names in a folder (without "." and ".."), sorted by bytes. False (and
// no names) when the folder cannot be read.
bool host_list_dir(const std::string& path, std::vector<std::string>* names);
bool host_chdir(const std::string& path);
// The host working directory; empty when it cannot be read.
std::string host_getcwd();
// The path with symbolic links resolved; empty when it cannot be.
std::string host_realpath(const std::string& path);
// Joins a folder and a name with one '/'.
std::string host_join(const std::string& dir, const std::string& name);
