// The command layer's side of the lexer: what each token means for the bound table.
#include "cli/cli_state.h"
#include "cli/lexer.h"

namespace {

// token[1] is read only when token[0] is a letter, so an empty token is not read past its NUL.
bool starts_no(const char* token) {
  return (token[0] == 'N' || token[0] == 'n') && (token[1] == 'O' || token[1] == 'o');
}

CommandDef* current_parameter_def() {
  ParserState& st = parser_state();
  return st.current_parameter < 0 ? nullptr : &st.table[st.current_parameter];
}

}  // namespace

// Runs before cli_store_parameter for the same token. A definition that takes no list refuses a
// second value here, before anything is stored.
StatusCode cli_parameter_allowed(const char*, char) {
  CommandDef* def = current_parameter_def();
  if (def == nullptr) return STS_SYNTAX;
  if (def->values_head != nullptr && def->list_allowed == 0) return STS_SYNTAX;
  return LEX_OK;
}

StatusCode cli_store_parameter(const char* token, char separator) {
  ParserState& st = parser_state();
  CommandDef* def = current_parameter_def();
  if (def == nullptr) return STS_SYNTAX;
  StatusCode result = cli_add_value(def, token, separator);
  // A list parameter stays current after ',' or '+', so "A,B" gives both values to one definition.
  // When parameter_count is 1, a blank keeps it current too.
  bool stays = def->list_allowed == 1 &&
               (separator == ',' || separator == '+' || (st.parameter_count == 1 && separator == ' '));
  if (!stays) cli_next_parameter();
  return result;
}

// Makes the option current for the value callbacks, which run later and find it through
// current_option.
StatusCode cli_option_name(const char* token, char separator) {
  enum Form { kPlain, kNo, kCancel } form = kPlain;
  const char* name = token;
  if (starts_no(token)) {
    form = kNo;
    name = token + 2;
  } else if (token[0] == '-') {
    form = kCancel;
    name = token + 1;
  }
  if (name[0] == '\0') return STS_INVOPT;

  ParserState& st = parser_state();
  int16_t ordinal = 0;
  StatusCode found = cli_lookup(name, &ordinal);
  if (found != STS_NORMAL) return found;
  st.current_option = ordinal;
  CommandDef* def = &st.table[ordinal];
  switch (form) {
    case kNo:
      if (def->negation_allowed == 0) return STS_NONEGAOPT;
      def->negated = 1;
      def->present = 0;
      break;
    case kPlain:
      def->present = 1;
      def->negated = 0;
      break;
    case kCancel:
      // "-NAME=" keeps the option present because a value follows; "-NAME" alone makes it absent.
      // Both drop the values stored so far.
      def->present = separator == '=' ? 1 : 0;
      def->negated = 0;
      cli_free_values(def);
      break;
  }
  return STS_NORMAL;
}

StatusCode cli_value_allowed(const char*, char separator) {
  ParserState& st = parser_state();
  CommandDef* def = &st.table[st.current_option];
  if (def->negated == 1) return STS_NONEGAOPT;
  if (def->value_allowed == 0) return STS_NONEVALUE;
  // An option without a list holds one value. A new one ended by a blank or tab replaces it, so
  // the old value is freed before the store callback adds the next.
  if (def->values_head != nullptr && def->list_allowed == 0) {
    if (separator != ' ' && separator != '\t') return STS_SYNTAX;
    cli_free_values(def);
  }
  return LEX_OK;
}

StatusCode cli_store_option_value(const char* token, char separator) {
  ParserState& st = parser_state();
  return cli_add_value(&st.table[st.current_option], token, separator);
}
