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

// Longest command text cli_parse takes; a longer one is refused whole (STS_OVER).
constexpr size_t kCliTextMax = 512;

// Parses `command_text` against `table` (ended by a null name) and keeps the
// table bound for the queries. A table still bound is released first, and
// the new table's working fields are cleared. STS_NORMAL or the first fault;
// the values stored up to a fault stay until cli_release. Prints nothing.
StatusCode cli_parse(CommandDef* table, const char* command_text);
// What the last cli_parse stopped at, as the user wrote it, for a message
// that names it: "/NAME" for an option, "/NAME=VALUE" for an option's
// value, the word itself for a parameter; empty when it did not stop on a
// fault (or the fault concerned the whole text).
const char* cli_refused_text();
// The ordinal of the definition that `name` (a unique beginning, letters in
// any case) names: STS_NORMAL, else STS_INVOPT or STS_AMBOPT. An exact name
// that also begins a longer one is ambiguous.
StatusCode cli_lookup(const char* name, int16_t* ordinal);
// STS_PRESENT, STS_NEGATED, STS_DEFAULTED, STS_ABSENT, or the lookup's fault.
StatusCode cli_present(const char* name);
// Copies the next value into buffer (size bytes with the NUL). A value that
// does not fit is refused with STS_INVVALUE and nothing is written.
StatusCode cli_get_value(const char* name, char* buffer, size_t size);
// Frees every stored value and the name index and unbinds the table; the
// queries then answer STS_INVOPT. The definitions' flags stay.
void cli_release();
