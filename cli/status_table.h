// The two message tables of the status catalogue. Texts are UTF-8 literals
// in the source; report_status turns them into cp932 bytes when it prints.
// Every entry carries its English form beside the system's own text; the
// build refuses an entry without one.
#pragma once

#include <cstdint>

#include "cli/status.h"

struct MessageEntry {
  StatusCode code;
  const char* text;      // ident, comma, text, newline (UTF-8 source form)
  const char* severity;  // "E", "F", "W" or "I"
  // The same ident, comma, an English text that names the refused value and
  // says what to do, newline. ASCII. "%s" takes the next argument; a part in
  // braces ("{: %s}") is printed only when each argument in it is known.
  const char* english;
};

extern const MessageEntry MESSAGE_TABLE_A[];
extern const uint16_t MESSAGE_TABLE_A_COUNT;
extern const MessageEntry MESSAGE_TABLE_B[];
extern const uint16_t MESSAGE_TABLE_B_COUNT;

// The entry for `code`: table B searched first, then table A; null if none.
const MessageEntry* find_message(StatusCode code);
