// The table-driven lexer of the command language and the separator
// tokenizer that it shares with the setting-line splitter.
#pragma once

#include <cstdint>

#include "cli/status.h"

// Splits `text` (null: continue the previous text) at the first byte found
// in `separators`, overwriting it with NUL. *separator_found gets that byte
// (NUL at the end of the text); *rest where splitting continues. Returns the
// token. One saved position for the whole program.
char* next_token(char* text, const char* separators, char* separator_found, char** rest);
