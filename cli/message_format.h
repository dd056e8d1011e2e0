// Placeholder filling for the stored message and screen texts.
#pragma once

#include <string>

// `format` with each "%s" replaced by the next argument (arg1, then arg2;
// a missing or null argument gives nothing) and "%%" by "%". Any other "%"
// is kept. Arguments are copied as they are, never read as formats. Walks
// cp932 texts by characters, so a trail byte is never taken for a "%".
std::string fill_placeholders(const char* format, const char* arg1, const char* arg2);

// An English text (ASCII) filled the same way, where a part in braces,
// "{: %s}", stays only when every argument it takes is known (not null,
// not empty); the braces themselves are never printed. Arguments are taken
// in order whether their part is printed or not.
std::string fill_english(const char* format, const char* arg1, const char* arg2);
