#include "driver/command_runner.h"

#include <cstddef>

#include "common/sjis.h"
#include "platform/process/process.h"

namespace {

// Blank as the DOS command tail knows it; bytes of 0x80 and up never are.
bool is_blank(char c) { return is_white(c); }

// Position of `needle` in `text`, matched at character starts only, or npos.
size_t find_at_char(std::string_view text, std::string_view needle) {
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, needle.size(), needle) == 0) return i;
    i += sjis_char_len(text, i);
  }
  return std::string_view::npos;
}

// Calls take(start, length) for each word, at most `limit` words.
template <typename Take>
void for_each_word(std::string_view text, size_t limit, Take take) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  while (i < text.size() && count < limit) {
    size_t start = i;
    while (i < text.size() && !is_blank(text[i])) {
      i += sjis_char_len(text, i);
    }
    take(start, i - start);
    ++count;
    while (i < text.size() && is_blank(text[i])) ++i;
  }
}

}  // namespace

std::vector<std::string> split_command_words(std::string_view text) {
  std::vector<std::string> words;
  for_each_word(text, kMaxCommandWords,
                [&](size_t start, size_t length) { words.emplace_back(text.substr(start, length)); });
  return words;
}

size_t count_command_words(std::string_view text) {
  size_t count = 0;
  for_each_word(text, text.size(), [&](size_t, size_t) { ++count; });
  return count;
}

bool needs_interpreter(std::string_view text, std::string_view first_word) {
  return find_at_char(text, "<") != std::string_view::npos ||
         find_at_char(text, ">") != std::string_view::npos ||
         find_at_char(first_word, ".BAT") != std::string_view::npos;
}

int run_command(Host& host, std::string_view text, bool* direct) {
  if (direct) *direct = false;
  std::vector<std::string> words = split_command_words(text);
  if (words.empty()) return 0;

  // The interpreter's vector; the direct start uses it from the words on.
  std::vector<std::string> slots = {"command", "/c"};
  slots.reserve(kArgSlots);
  slots.insert(slots.end(), words.begin(), words.end());

  if (!needs_interpreter(text, words.front())) {
    int result = program_start(host, words);
    if (result != kStartFailed) {
      if (direct) *direct = true;
      return result;
    }
  }
  return program_start(host, slots);
}
