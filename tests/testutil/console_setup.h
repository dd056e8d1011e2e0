// The console's decisions made afresh from a FaultHost, as a program's
// start makes them (console_init): one host for the whole test program, so
// the console never outlives it.
#pragma once

#include "platform/console.h"

namespace testutil {

// Messages in English, or in the system's own Japanese texts, whatever the
// environment says (the character set still comes from it).
void console_language(bool english);
// Stream `s` as a terminal: converting to UTF-8 (convert) or taking the
// bytes unchanged; colour reaches it either way.
void console_terminal(ConsoleStream s, bool convert);

}  // namespace testutil
