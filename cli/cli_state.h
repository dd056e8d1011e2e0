// Parser module state and the callbacks cli_parse registers with the lexer
// (shared by the parser's source files and its tests).
#pragma once

#include <cstdint>

#include "cli/parser.h"

struct NameIndexEntry {
  CommandDef* definition;
  int16_t ordinal;
};

struct ParserState {
  CommandDef* table;        // null when unbound
  NameIndexEntry** index;   // sorted by name, unsigned bytes
  uint16_t def_count;
  int16_t current_option;
  int16_t current_parameter;  // -1: none left
  uint16_t parameter_count;
};

ParserState& parser_state();

// Builds the sorted name index of the bound table: 1, or STS_OVER.
StatusCode cli_build_index();
// Moves current_parameter to the next positional parameter in table order (-1: none).
void cli_next_parameter();
// Appends a copy of `token` with its separator: 1, or STS_OVER (nothing appended).
StatusCode cli_add_value(CommandDef* def, const char* token, char separator);
// Frees the definition's values; head, tail and read cursor become null.
void cli_free_values(CommandDef* def);

// Lexer callbacks: slot 1, 2, 3, 4 and 6.
StatusCode cli_parameter_allowed(const char* token, char separator);
StatusCode cli_option_name(const char* token, char separator);
StatusCode cli_value_allowed(const char* token, char separator);
StatusCode cli_store_parameter(const char* token, char separator);
StatusCode cli_store_option_value(const char* token, char separator);
