// Runs one outside program from a command text: split into words, started
// directly where it can be, through the command interpreter ("command /c")
// for batch files, redirections and failed direct starts. Prints nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

constexpr int kMaxCommandWords = 30;                  // words passed on; later ones are dropped
constexpr int kArgSlots = 2 + kMaxCommandWords + 1;   // "command", "/c", the words, the end

// The words of `text`, split at blanks (0x09..0x0D, 0x20); a Shift-JIS lead
// byte takes the byte after it, so a double-byte character never ends a
// word. At most kMaxCommandWords words.
std::vector<std::string> split_command_words(std::string_view text);

// How many words `text` holds, without the limit: a caller can refuse a
// command whose words past kMaxCommandWords would be dropped.
size_t count_command_words(std::string_view text);

// True when only the interpreter can run the text: "<" or ">" anywhere in
// it, or ".BAT" (upper case) in the first word.
bool needs_interpreter(std::string_view text, std::string_view first_word);

// 0 when the text holds only blanks (nothing started); otherwise the
// program's exit code 0..255, kStartFailed when neither the program nor the
// interpreter could be started (through `host`), kKilledBySignal when the child was killed.
// *direct (when given) tells whether the program itself was started, not
// the interpreter, whose own faults also end in exit code 1.
int run_command(Host& host, std::string_view text, bool* direct = nullptr);
