// Canonical full DOS paths, built from text alone: '/' becomes '\', "."
// disappears, ".." drops the component before it (never above the root),
// empty components stay, and only the drive letter changes case.
// c:\work\..\old/./x -> C:\old\x;  C:\.. -> C:\;  SUB\..\X in C:\WORK -> C:\WORK\X
#pragma once

#include <cstddef>
#include <string>

// Writes the canonical full path of `path` into out (out_size bytes). 1, or 0
// (out "" when out_size > 0) when it does not fit or the drive's current
// directory cannot be read.
int full_path(const char* path, char* out, size_t out_size);
bool full_path(const char* path, std::string* out);

// True when the path can be made the current directory; a bare drive ("C:")
// always is. Drives and directories are as before when it returns.
bool is_directory(const char* path);

// Appends '\' unless the path is "\", "/", "X:", "X:\" or "X:/". 0 when the
// buffer (size bytes) has no room, path unchanged; else 1.
int append_separator(char* path, size_t size);
void append_separator(std::string* path);

// "\" + the current directory of drive `letter` + "\" ("\" at the root).
// False when the drive's directory cannot be read.
bool drive_dir_prefix(char letter, std::string* out);

// Steps over the separator at text[pos] (if any) and takes the characters up
// to the next '\', '/' or the end into *component. Returns the index after it.
size_t next_component(const char* text, size_t pos, std::string* component);

// Cuts *out ("X:" and folded components) back to before its last single-byte
// '\'; to "X:" when it has none.
void drop_last_component(std::string* out);

// Appends the components of text to *out ("X:" so far), folding "." and "..".
void fold_components(const char* text, std::string* out);
