// Resolution of a directory or file name, as the user writes it, to a full
// DOS path, with drive letters ("D:") and logical names ("TMP:", an
// environment variable's value standing for the prefix). The current drive
// and the current directory of every drive are as at entry when any of
// these return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/status.h"
#include "platform/host.h"

using ResolveResult = uint16_t;
// Success results; any other result is STS_INVDRIVE, STS_INVFILE,
// STS_NOTENV or STS_INVDIRECTORY.
constexpr ResolveResult RESOLVED_DIRECTORY = 1;
constexpr ResolveResult RESOLVED_FILE = 2;

constexpr size_t kMaxExpandedLength = 257;  // a path text after expansion
constexpr int kMaxLogicalDepth = 16;        // logical names expanded in a chain

// Replaces leading logical names (a prefix of 0 or 2+ characters before the
// first ':', upper-cased, looked up exactly) by their values, as deep as the
// chain goes; a one-letter prefix is a drive and ends the expansion.
// STS_NORMAL with *out set; STS_NOTENV for a name without variable or a chain
// deeper than kMaxLogicalDepth; STS_INVDIRECTORY when the text grows beyond
// kMaxExpandedLength. *out is unchanged on failure.
StatusCode expand_logical_names(Host& host, const char* path, std::string* out);

// Expands logical names, then resolve_dir. On success writes the full path
// into out (out_size bytes; it may be path's own buffer); on failure out is
// unchanged. A result that does not fit out is refused: STS_INVDIRECTORY for
// a directory, STS_INVFILE for a file name.
// An empty path (or one that expands to nothing) gives the full
// current directory of the current drive.
ResolveResult resolve_spec(Host& host, const char* path, char* out, size_t out_size);

// The resolution proper, on a path without logical names (a drive letter
// allowed; a ':' after it is refused). '\' and '/' both separate. The last
// component, when no directory, must pass the name check (not directly
// below the root). Same results and output rules as resolve_spec.
ResolveResult resolve_dir(char* out, size_t out_size, const char* path);
