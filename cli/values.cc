/*
 * Keeps the values of a CommandDef as a singly linked list in the order they were added.
 * cli_add_value copies each token into a new tail node; cli_free_values destroys the nodes with
 * their texts and leaves an empty list.
 */
#include <cstring>
#include <new>

#include "cli/cli_state.h"
#include "cli/lexer.h"

StatusCode cli_add_value(CommandDef* def, const char* token, char separator) {
  ValueNode* node = new (std::nothrow) ValueNode;
  if (node == nullptr) return STS_OVER;
  size_t length = std::strlen(token);
  char* text = new (std::nothrow) char[length + 1];
  if (text == nullptr) {
    // The node is not linked yet, so a failed call leaves the list as it was.
    delete node;
    return STS_OVER;
  }
  std::memcpy(text, token, length + 1);
  node->next = nullptr;
  node->text = text;
  node->separator = separator;
  if (def->values_tail != nullptr) {
    def->values_tail->next = node;
  } else {
    def->values_head = node;
  }
  def->values_tail = node;
  return LEX_OK;
}

void cli_free_values(CommandDef* def) {
  ValueNode* node = def->values_head;
  while (node != nullptr) {
    // Must be read before the delete, which ends the node's life.
    ValueNode* next = node->next;
    delete[] node->text;
    delete node;
    node = next;
  }
  def->values_head = nullptr;
  def->values_tail = nullptr;
  // A cursor into freed nodes must never be followed.
  def->read_cursor = nullptr;
}
