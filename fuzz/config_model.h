// A plain model of which option lines a line-oriented file contributes,
// shared by the configuration-file and command-file targets. Only inputs
// the model covers are compared: no NUL bytes, no line longer than a line
// buffer, nothing that would overflow the command text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fuzz_model {

inline bool white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool starts_ci(const std::string& text, size_t pos, const char* name) {
  for (size_t i = 0; name[i]; ++i) {
    if (pos + i >= text.size()) return false;
    char a = text[pos + i], b = name[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Significant lines, or false when the input is outside the model.
inline bool significant_lines(const std::string& in, size_t line_max, std::vector<std::string>* out) {
  size_t pos = 0;
  while (pos < in.size()) {
    size_t end = in.find('\n', pos);
    std::string line = in.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? in.size() : end + 1;
    if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > line_max) return false;
    for (char c : line) {
      if (c == '\0' || c == '\r' || c == '\x1a') return false;
    }
    size_t i = 0;
    while (i < line.size() && white(line[i])) ++i;
    if (i == line.size() || line[i] == '#') continue;
    out->push_back(line);
  }
  return true;
}

// An option line as it is appended: cut at '#', trailing white space gone.
inline std::string option_piece(std::string line) {
  size_t hash = line.find('#');
  if (hash != std::string::npos) line.erase(hash);
  while (!line.empty() && white(line.back())) line.pop_back();
  return line + " ";
}

}  // namespace fuzz_model
