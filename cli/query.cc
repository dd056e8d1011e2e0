/*
 * Answers by name what the parsed command line said, out of the shared parser table. cli_present
 * rewinds the read cursor to the first value, then cli_get_value hands out one value per call.
 * Reading the last value frees the list, so a later call answers from the default or with
 * STS_ABSENT.
 */
#include <cstring>

#include "cli/cli_state.h"

namespace {

// Copies `text` whole, or refuses it: nothing is ever cut or written past `size`.
bool copy_value(const char* text, char* buffer, size_t size) {
  size_t length = std::strlen(text);
  if (buffer == nullptr || length >= size) return false;
  std::memcpy(buffer, text, length + 1);
  return true;
}

CommandDef* find(const char* name, StatusCode* status) {
  int16_t ordinal = 0;
  *status = cli_lookup(name, &ordinal);
  return *status == STS_NORMAL ? &parser_state().table[ordinal] : nullptr;
}

}  // namespace

StatusCode cli_present(const char* name) {
  StatusCode status;
  CommandDef* def = find(name, &status);
  if (def == nullptr) return status;
  def->read_cursor = nullptr;
  // Values win over the flags, and the default counts only when neither flag is 1.
  if (def->values_head != nullptr) {
    def->read_cursor = def->values_head;
    return STS_PRESENT;
  }
  if (def->present == 1) return STS_PRESENT;
  if (def->negated == 1) return STS_NEGATED;
  if (def->default_value != nullptr) return STS_DEFAULTED;
  return STS_ABSENT;
}

StatusCode cli_get_value(const char* name, char* buffer, size_t size) {
  StatusCode status;
  CommandDef* def = find(name, &status);
  if (def == nullptr) return status;
  ValueNode* node = def->read_cursor;
  if (node == nullptr) {
    if (def->default_value == nullptr) return STS_ABSENT;
    return copy_value(def->default_value, buffer, size) ? STS_DEFAULTED : STS_INVVALUE;
  }
  // The cursor has not moved yet, so a caller may retry with a larger buffer.
  if (!copy_value(node->text, buffer, size)) return STS_INVVALUE;
  if (node->next == nullptr) {
    cli_free_values(def);
    return STS_NORMAL;
  }
  def->read_cursor = node->next;
  return node->separator == '+' ? STS_CONCAT : STS_COMMA;
}
