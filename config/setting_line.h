// Setting lines of the configuration file: KEY, blanks or tabs, VALUE, where
// the value may hold double-quoted stretches.
#pragma once

#include <cstddef>

constexpr size_t kSettingTextSize = 81;  // key and value: 80 characters and the NUL

// Splits `line` (not changed; at most kLineMax characters are looked at) into
// an upper-cased key and a value with the blanks and tabs outside quotes and
// the quotes themselves taken out. key and value hold kSettingTextSize bytes;
// a longer key or value is cut at 80 characters (never inside a double-byte
// character). 1 when a value was found and every quote was closed, else 0;
// key and value are filled either way. Uses the shared next_token position.
int split_setting(const char* line, char* key, char* value);
