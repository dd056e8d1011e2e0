// Lexer module state shared by its source files (not for other modules).
#pragma once

#include "cli/lexer.h"

// The option character as a one-character text; the rows that separate at
// the option character point here, so they follow lex_set_option_char.
extern char g_lex_option_text[2];

// The registered callback of a slot (1..6), or null.
LexAction lex_callback(int slot);
