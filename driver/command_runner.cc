#include "driver/command_runner.h"

#include <cstddef>

#include "common/sjis.h"
#include "platform/process.h"

namespace {

// Blank as the DOS command tail knows it; bytes of 0x80 and up never are.
bool is_blank(char c) { return is_white(c); }

// Position of `needle` in `text`, matched at character starts only, or npos.
size_t find_at_char(std::string_view text, std::string_view needle) {
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, needle.size(), needle) == 0) return i;
    i += (is_lead_byte(text[i]) && i + 1 < text.size()) ? 2 : 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<std::string> split_command_words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  while (i < text.size() && static_cast<int>(words.size()) < kMaxCommandWords) {
    size_t start = i;
    while (i < text.size() && !is_blank(text[i])) {
      i += (is_lead_byte(text[i]) && i + 1 < text.size()) ? 2 : 1;
    }
    words.emplace_back(text.substr(start, i - start));
    while (i < text.size() && is_blank(text[i])) ++i;
  }
  return words;
}

bool needs_interpreter(std::string_view text, std::string_view first_word) {
  return find_at_char(text, "<") != std::string_view::npos ||
         find_at_char(text, ">") != std::string_view::npos ||
         find_at_char(first_word, ".BAT") != std::string_view::npos;
}

int run_command(std::string_view text) {
  std::vector<std::string> words = split_command_words(text);
  if (words.empty()) return 0;

  // The interpreter's vector; the direct start uses it from the words on.
  std::vector<std::string> slots = {"command", "/c"};
  slots.reserve(kArgSlots);
  slots.insert(slots.end(), words.begin(), words.end());

  if (!needs_interpreter(text, words.front())) {
    int result = program_start(words);
    if (result != kStartFailed) return result;
  }
  return program_start(slots);
}
