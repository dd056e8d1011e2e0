// For tests only: the console's decisions made as the test says.
#pragma once

#include "platform/console.h"

// The language decided as given, whatever the environment.
void force_messages_in_english(bool english);
// Convert to UTF-8 (true) or write bytes unchanged (false), colour
// included, whatever the stream, locale and NO_COLOR are.
void console_force_conversion(ConsoleStream s, bool convert);
