/*
 * Runs a state machine over a private copy of the text. lex_run cuts off a token, picks the row of
 * the current state that matches the separator found, runs the row's check and store actions, and
 * moves to its next state. The actions deal with empty tokens themselves and pass the others to
 * the callbacks in six slots, where an empty slot means acceptance. Slots, separators, text copy
 * and stop record are shared by the whole module, so one run must end before another begins.
 */
#include <cstdlib>
#include <cstring>

#include "cli/lexer_state.h"
#include "platform/console.h"

char g_lex_option_text[2] = {'/', '\0'};

namespace {

constexpr int kSlotCount = 6;
constexpr size_t kSeparatorSetSize = 30;
constexpr char kBaseSeparators[] = "(,+)= \t'";
constexpr char kQuoteSeparators[] = "'";

LexAction g_slots[kSlotCount] = {};
char g_separator_set[kSeparatorSetSize] = {};
char g_text[kLexTextMax + 1] = {};
char g_stop_token[kLexTextMax + 1] = {};
int16_t g_stop_state = LEX_END;

// Keeps its own copy of the token, because the token points into g_text, which the next run
// overwrites. strncpy adds no NUL when it fills the limit, hence the explicit one.
StatusCode stop_at(int16_t state, const char* token, StatusCode fault) {
  g_stop_state = state;
  std::strncpy(g_stop_token, token, kLexTextMax);
  g_stop_token[kLexTextMax] = '\0';
  return fault;
}

[[noreturn]] void invalid_slot() {
  err_write("Invaild Set mode");
  console_flush(ConsoleStream::kErr);
  console_flush(ConsoleStream::kOut);
  std::exit(EXIT_FAILURE);
}

// LEX_SKIP_STORE is left out on purpose: it must bypass the store action, and lex_run then lets it
// through separately.
bool is_go_on(StatusCode r) { return r == LEX_OK || r == STS_NORMAL; }

StatusCode call_slot(int slot, const char* token, char separator) {
  LexAction routine = lex_callback(slot);
  return routine != nullptr ? routine(token, separator) : LEX_OK;
}

// The option character takes index 0 and the base set follows with its NUL. It is read anew here,
// so a changed option character counts from the next rebuild of the set.
void set_normal_separators() {
  g_separator_set[0] = g_lex_option_text[0];
  std::memcpy(g_separator_set + 1, kBaseSeparators, sizeof(kBaseSeparators));
}

// Inside quotes only the closing quote ends a token, so blanks, commas and option characters stay
// part of it.
void set_quote_separators() { std::memcpy(g_separator_set, kQuoteSeparators, sizeof(kQuoteSeparators)); }

}  // namespace

LexStop lex_stopped_at() { return {g_stop_state, g_stop_token}; }

LexAction lex_callback(int slot) { return (slot >= 1 && slot <= kSlotCount) ? g_slots[slot - 1] : nullptr; }

void lex_set_option_char(char option_char) { g_lex_option_text[0] = option_char; }

void lex_set_check_callback(LexAction routine, int slot) {
  if (slot < SLOT_ITEM_CHECK || slot > SLOT_VALUE_CHECK) invalid_slot();
  g_slots[slot - 1] = routine;
}

void lex_set_store_callback(LexAction routine, int slot) {
  if (slot < SLOT_ITEM_STORE || slot > SLOT_VALUE_STORE) invalid_slot();
  g_slots[slot - 1] = routine;
}

// An empty token before a blank, an option character or the end of the text is mere spacing. For
// "/A" the first token is empty with separator '/', so no callback is asked and nothing is stored.
StatusCode item_check(const char* token, char separator) {
  if (token[0] == '\0' &&
      (separator == g_lex_option_text[0] || separator == ' ' || separator == '\0')) {
    return LEX_SKIP_STORE;
  }
  return call_slot(SLOT_ITEM_CHECK, token, separator);
}

StatusCode item_store(const char* token, char separator) {
  return token[0] != '\0' ? call_slot(SLOT_ITEM_STORE, token, separator) : LEX_OK;
}

// An option character with no name after it is refused here, before the callback sees it.
StatusCode option_name_check(const char* token, char separator) {
  if (token[0] == '\0') return STS_INVOPT;
  return call_slot(SLOT_OPTION_NAME, token, separator);
}

StatusCode option_name_store(const char* token, char separator) {
  return token[0] != '\0' ? call_slot(SLOT_OPTION_STORE, token, separator) : LEX_OK;
}

// An empty value is accepted only where a list or a quoted text is about to open; "/A=" at the end
// of the text gives STS_SYNTAX.
StatusCode value_check(const char* token, char separator) {
  if (token[0] != '\0') return call_slot(SLOT_VALUE_CHECK, token, separator);
  if (separator == '(' || separator == '\'') return LEX_OK;
  return STS_SYNTAX;
}

// Like value_check, but an empty token before '(' is refused, so a list element cannot open
// another list.
StatusCode list_value_check(const char* token, char separator) {
  if (token[0] != '\0') return call_slot(SLOT_VALUE_CHECK, token, separator);
  if (separator == '\'') return LEX_OK;
  return STS_SYNTAX;
}

StatusCode value_store(const char* token, char separator) {
  return token[0] != '\0' ? call_slot(SLOT_VALUE_STORE, token, separator) : LEX_OK;
}

StatusCode lex_run(const LexState* states, const LexRow* rows, const char* text) {
  if (text == nullptr) text = "";
  g_stop_state = LEX_END;
  g_stop_token[0] = '\0';
  // Looks at no more than 513 bytes: 512 still fit with their NUL, while a longer text is refused
  // before anything is copied.
  size_t length = strnlen(text, kLexTextMax + 1);
  if (length > kLexTextMax) return STS_OVER;
  std::memcpy(g_text, text, length + 1);
  set_normal_separators();
  bool opened = false;
  bool closed = false;

  int16_t state = LEX_ITEM;
  char separator = '\0';
  char* rest = nullptr;
  // next_token has one saved position for the whole program, so an action that started splitting
  // another text would lose the place in this one.
  char* token = next_token(g_text, g_separator_set, &separator, &rest);
  for (;;) {
    const LexState& st = states[state];
    const LexRow* row = nullptr;
    for (uint16_t i = 0; i < st.row_count; ++i) {
      const LexRow& candidate = rows[st.first_row + i];
      if (candidate.separator[0] == separator) {
        row = &candidate;
        break;
      }
    }
    if (row == nullptr) return stop_at(state, token, separator == '=' ? STS_NONEVALUE : STS_SYNTAX);

    // Only notes the quote. The separator set changes further down, after the actions have handled
    // the token that this quote ended.
    if (separator == '\'') {
      if (!opened) {
        opened = true;
      } else {
        closed = true;
      }
    }

    StatusCode result = row->check_action != nullptr ? row->check_action(token, separator) : LEX_OK;
    if (is_go_on(result)) {
      result = row->store_action != nullptr ? row->store_action(token, separator) : LEX_OK;
    }
    // The store action's result is tested here too, so a failed store stops the run just like a
    // failed check.
    if (!is_go_on(result) && result != LEX_SKIP_STORE) return stop_at(state, token, result);

    state = row->next_state;
    if (state == LEX_END) return LEX_OK;

    if (opened && !closed) {
      set_quote_separators();
    } else if (opened && closed) {
      // Both flags are cleared so that a later quoted text in the same run can open again.
      opened = false;
      closed = false;
      set_normal_separators();
    }
    token = next_token(nullptr, g_separator_set, &separator, &rest);
  }
}
