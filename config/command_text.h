// The assembled command text: pieces only appended, at most kCommandTextMax
// characters. A piece that would pass the limit is refused, never cut, and
// the text counts as overflowed from then on (later pieces are refused too,
// so the text never holds a gap).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kCommandTextMax = 512;

class CommandText {
 public:
  // Appends `piece`; false (nothing appended, overflowed() set) when the text
  // would pass kCommandTextMax or has overflowed before.
  bool append(std::string_view piece);
  // For a piece that could not be taken whole for another reason (an option
  // line longer than a line): the text is refused like an overflowing one.
  void mark_overflowed() { overflowed_ = true; }
  const char* c_str() const { return text_.c_str(); }
  size_t size() const { return text_.size(); }
  bool overflowed() const { return overflowed_; }
  void clear() { text_.clear(); overflowed_ = false; }

 private:
  std::string text_;
  bool overflowed_ = false;
};
