/*
 * Binds a caller's definition table, lets the lexer walk the command text, and keeps the results
 * in that table. cli_parse drops the previous binding, builds a name index, registers the
 * callbacks and runs the lexer; cli_lookup then resolves abbreviated names through the index. All
 * of it shares one g_state, so only one table is bound at a time. The table must outlive its
 * binding, because the next cli_parse or cli_release still walks it.
 */
#include "cli/parser.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "cli/cli_state.h"
#include "cli/lexer.h"

namespace {

ParserState g_state = {nullptr, nullptr, 0, 0, -1, 0};
std::string g_refused;

// Rebuilds the refused piece from the lexer's stop record. For a value it takes the name from the
// table, so a refused 9 for an option defined as COPIES reads "/COPIES=9" even if the user
// abbreviated the name. It needs the table still bound.
void note_refused() {
  const LexStop stop = lex_stopped_at();
  const std::string token = stop.token;
  g_refused.clear();
  switch (stop.state) {
    case LEX_OPTION:
      if (!token.empty()) g_refused = "/" + token;
      break;
    case LEX_VALUE:
    case LEX_LIST:
      if (g_state.table != nullptr) g_refused = std::string("/") + g_state.table[g_state.current_option].name;
      if (!token.empty()) g_refused += "=" + token;
      break;
    case LEX_ITEM:
      g_refused = token;
      break;
    default:
      break;
  }
}

unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

// True when `def_name` begins with `given` (n bytes; letters in either case).
bool begins_with(const char* def_name, const char* given, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char d = static_cast<unsigned char>(def_name[i]);
    if (d == '\0') return false;
    if (fold(d) != fold(static_cast<unsigned char>(given[i]))) return false;
  }
  return true;
}

bool name_less(const NameIndexEntry* a, const NameIndexEntry* b) {
  // strcmp compares as unsigned char.
  return std::strcmp(a->definition->name, b->definition->name) < 0;
}

void free_index() {
  if (g_state.index != nullptr) {
    for (uint16_t i = 0; i < g_state.def_count; ++i) delete g_state.index[i];
    delete[] g_state.index;
  }
  g_state.index = nullptr;
}

// Binds `table` and registers the callbacks: 1, or STS_OVER.
StatusCode cli_begin(CommandDef* table) {
  // Starting at -1 makes the first cli_next_parameter call begin its search at entry 0.
  g_state.current_parameter = -1;
  g_state.current_option = 0;
  g_state.parameter_count = 0;
  g_state.table = table;
  // Clears what an earlier parse may have left in the same table. An entry with a null name ends
  // the table.
  for (CommandDef* def = table; def->name != nullptr; ++def) {
    cli_free_values(def);
    def->negated = 0;
    def->present = 0;
  }
  if (cli_build_index() != LEX_OK) {
    cli_release();
    return STS_OVER;
  }
  cli_next_parameter();
  lex_set_check_callback(cli_parameter_allowed, SLOT_ITEM_CHECK);
  lex_set_check_callback(cli_option_name, SLOT_OPTION_NAME);
  lex_set_check_callback(cli_value_allowed, SLOT_VALUE_CHECK);
  lex_set_store_callback(cli_store_parameter, SLOT_ITEM_STORE);
  // Emptied explicitly so that no callback registered earlier stays active; the lexer treats an
  // empty slot as acceptance.
  lex_set_store_callback(nullptr, SLOT_OPTION_STORE);
  lex_set_store_callback(cli_store_option_value, SLOT_VALUE_STORE);
  return LEX_OK;
}

}  // namespace

ParserState& parser_state() { return g_state; }

StatusCode cli_build_index() {
  uint16_t count = 0;
  for (const CommandDef* def = g_state.table; def->name != nullptr; ++def) {
    if (count == INT16_MAX) return STS_OVER;  // ordinals are 16-bit signed
    ++count;
  }
  NameIndexEntry** index = new (std::nothrow) NameIndexEntry*[count == 0 ? 1 : count];
  if (index == nullptr) return STS_OVER;
  // The array is published before it is filled, and def_count grows with each finished entry. If
  // the third allocation fails, def_count is 2 and cli_release deletes exactly those two entries.
  g_state.index = index;
  g_state.def_count = 0;
  for (uint16_t i = 0; i < count; ++i) {
    CommandDef* def = &g_state.table[i];
    NameIndexEntry* entry = new (std::nothrow) NameIndexEntry{def, static_cast<int16_t>(i)};
    if (entry == nullptr) return STS_OVER;
    index[i] = entry;
    g_state.def_count = static_cast<uint16_t>(i + 1);
    if (def->is_parameter == 1) ++g_state.parameter_count;
  }
  // Only the pointers move; each ordinal still gives the position in the table. cli_lookup relies
  // on this order.
  std::sort(index, index + count, name_less);
  return LEX_OK;
}

// Needs a bound table. Once it has returned to -1, another call would start again from the first
// parameter.
void cli_next_parameter() {
  int16_t i = static_cast<int16_t>(g_state.current_parameter + 1);
  for (; g_state.table[i].name != nullptr; ++i) {
    if (g_state.table[i].is_parameter == 1) {
      g_state.current_parameter = i;
      return;
    }
  }
  g_state.current_parameter = -1;
}

StatusCode cli_lookup(const char* name, int16_t* ordinal) {
  if (g_state.table == nullptr || g_state.index == nullptr) return STS_INVOPT;
  // An empty name would begin every definition name.
  if (name == nullptr || name[0] == '\0') return STS_INVOPT;
  size_t n = std::strlen(name);
  uint16_t i = 0;
  while (i < g_state.def_count && !begins_with(g_state.index[i]->definition->name, name, n)) ++i;
  if (i == g_state.def_count) return STS_INVOPT;
  const NameIndexEntry* candidate = g_state.index[i];
  const char first = candidate->definition->name[0];
  // Looks for a second match. With COPY and COUNT, "CO" fits both and is ambiguous, while "COP"
  // finds only COPY. Sorting keeps names with the same first byte together, so the search can end
  // at the first different one.
  for (uint16_t j = static_cast<uint16_t>(i + 1); j < g_state.def_count; ++j) {
    const char* other = g_state.index[j]->definition->name;
    if (other[0] != first) break;
    if (begins_with(other, name, n)) return STS_AMBOPT;
  }
  // Written only on success; a caller that just wants the status may pass null.
  if (ordinal != nullptr) *ordinal = candidate->ordinal;
  return STS_NORMAL;
}

const char* cli_refused_text() { return g_refused.c_str(); }

// Results of the previous parse are freed first, even when this call is then refused for its
// length or a null table. After a lexer fault the table stays bound, with the values stored so
// far, until the next parse or release.
StatusCode cli_parse(CommandDef* table, const char* command_text) {
  cli_release();
  g_refused.clear();
  if (command_text == nullptr) command_text = "";
  if (strnlen(command_text, kCliTextMax + 1) > kCliTextMax) return STS_OVER;
  if (table == nullptr) return STS_INVOPT;
  if (cli_begin(table) != LEX_OK) return STS_OVER;
  // Must come before lex_run, which copies the option character into its separator set at the
  // start.
  lex_set_option_char('/');
  StatusCode result = lex_run(LEX_STATE_TABLE, LEX_ROW_TABLE, command_text);
  if (result == LEX_OK) return STS_NORMAL;
  note_refused();
  return result;
}

// The order matters: the values are reached through the table and the index entries through
// def_count, so both are reset only after the freeing. A second call finds nulls and frees
// nothing.
void cli_release() {
  if (g_state.table != nullptr) {
    for (CommandDef* def = g_state.table; def->name != nullptr; ++def) cli_free_values(def);
  }
  free_index();
  g_state.def_count = 0;
  g_state.table = nullptr;
  g_state.current_parameter = -1;
  g_state.current_option = 0;
  g_state.parameter_count = 0;
}
