// The two message tables of the status catalogue. Texts are UTF-8 literals
// in the source; report_status turns them into cp932 bytes when it prints.
#pragma once

#include <cstdint>

#include "cli/status.h"

struct MessageEntry {
  StatusCode code;
  const char* text;      // ident, comma, text, newline (UTF-8 source form)
  const char* severity;  // "E", "F", "W" or "I"
};

extern const MessageEntry MESSAGE_TABLE_A[];
extern const uint16_t MESSAGE_TABLE_A_COUNT;
extern const MessageEntry MESSAGE_TABLE_B[];
extern const uint16_t MESSAGE_TABLE_B_COUNT;

// The entry for `code`: table B searched first, then table A; null if none.
const MessageEntry* find_message(StatusCode code);
