// The command language: a definition table parsed once from a command text,
// then queried by (abbreviated) name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cli/status.h"

struct ValueNode {
  ValueNode* next;
  char* text;        // owned copy
  char separator;    // the character that ended the value, NUL at the end of the text
};

struct CommandDef {
  const char* name;  // upper case; null ends the table
  uint8_t negation_allowed;
  uint8_t list_allowed;
  uint8_t value_allowed;
  uint8_t is_parameter;
  const char* default_value;
  // Working state; zero before cli_parse.
  uint8_t negated;
  uint8_t present;
  ValueNode* values_head;
  ValueNode* values_tail;
  ValueNode* read_cursor;
};

// Parses `command_text` against `table`. STS_NORMAL or the first fault.
StatusCode cli_parse(CommandDef* table, const char* command_text);
// STS_PRESENT, STS_NEGATED, STS_DEFAULTED, STS_ABSENT, or the lookup's fault.
StatusCode cli_present(const char* name);
// Copies the next value into buffer (size bytes with the NUL). A value that
// does not fit is refused with STS_INVVALUE and nothing is written.
StatusCode cli_get_value(const char* name, char* buffer, size_t size);
void cli_release();
