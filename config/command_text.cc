/*
 * Checks the limit before appending, so a refusal leaves text_ as it was.
 */
#include "config/command_text.h"

bool CommandText::append(std::string_view piece) {
  if (overflowed_ || text_.size() + piece.size() > kCommandTextMax) {
    overflowed_ = true;
    return false;
  }
  text_.append(piece);
  return true;
}
