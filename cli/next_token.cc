/*
 * Splits a writable text in place, one token per call, and keeps the resume position in one
 * file-level pointer, so two texts cannot be split in turns.
 */
#include "cli/lexer.h"

namespace {

char* g_saved = nullptr;

bool is_separator(char c, const char* separators) {
  for (const char* s = separators; *s != '\0'; ++s) {
    if (*s == c) return true;
  }
  return false;
}

}  // namespace

char* next_token(char* text, const char* separators, char* separator_found, char** rest) {
  char* start = text;
  if (start == nullptr) {
    if (g_saved == nullptr) {
      if (rest != nullptr) *rest = nullptr;
      return nullptr;
    }
    start = g_saved;
  }
  char* p = start;
  while (*p != '\0' && !(separators != nullptr && is_separator(*p, separators))) ++p;
  if (*p != '\0') {
    if (separator_found != nullptr) *separator_found = *p;
    *p = '\0';
    g_saved = p + 1;
  } else {
    if (separator_found != nullptr) *separator_found = '\0';
    // Staying on the terminator makes later calls return empty tokens.
    g_saved = p;
  }
  if (rest != nullptr) *rest = g_saved;
  return start;
}
