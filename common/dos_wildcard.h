// DOS name patterns, matched by cp932 characters (a lead byte and the byte
// after it are one character), ASCII letters without regard to case:
//   *      any run of characters, also none
//   ?      exactly one character
//   [...]  one character of the set: single characters and ranges "a-z";
//          a '!' or '^' first negates; a '[' without ']' is a plain '['
// As on DOS, a pattern ending in ".*" also matches names without a dot (so
// "*.*" matches every name), and a pattern ending in "." matches the names
// without a dot that match the rest ("*." is every name without extension).
#pragma once

#include <string_view>

bool has_dos_wildcards(std::string_view pattern);
bool dos_wildcard_match(std::string_view pattern, std::string_view name);
