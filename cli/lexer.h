// The table-driven lexer of the command language and the separator
// tokenizer that it shares with the setting-line splitter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cli/status.h"

// Splits `text` (null: continue the previous text) at the first byte found
// in `separators`, overwriting it with NUL. *separator_found gets that byte
// (NUL at the end of the text); *rest where splitting continues. Returns the
// token. One saved position for the whole program.
char* next_token(char* text, const char* separators, char* separator_found, char** rest);

// Longest text lex_run takes (its working copy holds this and the NUL).
constexpr size_t kLexTextMax = 512;

// An action or a callback gets the token (possibly empty) and the character
// that ended it. It returns 1 or STS_NORMAL to go on, 2 to go on without the
// row's store action, anything else to stop the lexer with that status.
using LexAction = StatusCode (*)(const char* token, char separator);

constexpr StatusCode LEX_OK = 1;
constexpr StatusCode LEX_SKIP_STORE = 2;

enum : int16_t { LEX_END = -1, LEX_ITEM = 0, LEX_OPTION = 1, LEX_VALUE = 2, LEX_LIST = 3 };

struct LexState {
  uint16_t first_row;
  uint16_t row_count;
};

struct LexRow {
  const char* separator;  // its first character selects the row; NUL: the end of the text
  int16_t next_state;     // LEX_END stops the run
  LexAction check_action; // null counts as 1
  LexAction store_action; // null counts as 1
};

// The command language's four states and 23 rows.
constexpr uint16_t kLexStateCount = 4;
constexpr uint16_t kLexRowCount = 23;
extern const LexState LEX_STATE_TABLE[kLexStateCount];
extern const LexRow LEX_ROW_TABLE[kLexRowCount];

// Callback slots.
enum : int {
  SLOT_ITEM_CHECK = 1,
  SLOT_OPTION_NAME = 2,
  SLOT_VALUE_CHECK = 3,
  SLOT_ITEM_STORE = 4,
  SLOT_OPTION_STORE = 5,
  SLOT_VALUE_STORE = 6,
};

// Runs the state machine over a copy of `text` from LEX_ITEM. 1 when a row
// led to LEX_END; else the status that stopped it (STS_OVER for a text
// longer than kLexTextMax, which is refused whole).
StatusCode lex_run(const LexState* states, const LexRow* rows, const char* text);

// Where the last lex_run stopped on a fault: the state it was in and the
// token it was at (a copy, valid until the next run). State LEX_END and an
// empty token when it did not stop on one.
struct LexStop {
  int16_t state;
  const char* token;
};
LexStop lex_stopped_at();

void lex_set_option_char(char option_char);
// Slots 1..3 (check) and 4..6 (store); null empties a slot. Any other slot
// prints "Invaild Set mode" on stderr and ends the program with exit code 1.
void lex_set_check_callback(LexAction routine, int slot);
void lex_set_store_callback(LexAction routine, int slot);

// The row actions; each hands a token to its slot's callback.
StatusCode item_check(const char* token, char separator);
StatusCode item_store(const char* token, char separator);
StatusCode option_name_check(const char* token, char separator);
StatusCode option_name_store(const char* token, char separator);
StatusCode value_check(const char* token, char separator);
StatusCode list_value_check(const char* token, char separator);
StatusCode value_store(const char* token, char separator);
