// Program texts to standard output and standard error. Texts are cp932
// bytes; on a terminal whose character set is UTF-8 they are turned into
// UTF-8 on the way out, elsewhere written unchanged. The character set is
// read from the first of LC_ALL, LC_CTYPE, LANG that is set and not empty
// (a value naming UTF-8 or utf8), whether or not the host has that locale.
// Colour sequences (ESC [ ... m) reach a terminal only, and none at all when
// NO_COLOR is set and not empty; everything else is written as given.
// Where the user reads English (messages_in_english), standard error, which
// carries only messages, is UTF-8 on every sink: a name inside a message
// never reaches such a user as cp932 bytes.
#pragma once

#include <string_view>

#include "platform/host.h"

enum class ConsoleStream { kOut, kErr };

// The console asks `host` for the variables above and for whether a stream
// is a terminal (each program's core calls this at its start; before it,
// the real host answers). What it decides from them is decided afresh on
// first use after this call, and then holds for the program: it is
// process-wide, as the streams are.
void console_init(Host& host);
// `host` is going away: if the console asks it, the real host answers from
// now on.
void console_forget_host(const Host& host);

void console_write(ConsoleStream s, std::string_view cp932_bytes);
void console_flush(ConsoleStream s);
// True when the stream is a terminal (progress displays ask this).
bool console_is_terminal(ConsoleStream s);
// The terminal's width in columns; 0 when the stream is no terminal or the
// width is not known.
int console_columns(ConsoleStream s);

// The language of the texts: the first of LC_ALL, LC_MESSAGES, LANG that is
// set and not empty decides, installed locale or not. Unset, C and POSIX
// (with any .charset or @modifier) and Japanese (ja, ja_*) keep the
// system's own Japanese texts; every other locale reads English. Decided
// once per program (see console_init).
bool messages_in_english();
// The same decision from the three values (null: unset).
bool messages_in_english_for(const char* lc_all, const char* lc_messages, const char* lang);

// Shortcuts: write and flush standard error; write standard output.
inline void err_write(std::string_view b) { console_write(ConsoleStream::kErr, b); console_flush(ConsoleStream::kErr); }
inline void out_write(std::string_view b) { console_write(ConsoleStream::kOut, b); }

// Host text (a file name as the host has it: UTF-8, or any bytes) written
// as it is, whatever conversion the stream does for program texts.
void console_write_host(ConsoleStream s, std::string_view host_bytes);
