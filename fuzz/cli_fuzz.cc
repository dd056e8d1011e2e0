// The command language on arbitrary text: parse against the driver's table,
// then ask every option the way the driver and the search options do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/keywords.h"
#include "cli/parser.h"
#include "driver/command_table.h"
#include "search/date_arg.h"
#include "search/sort_keys.h"

namespace {

bool is_answer(StatusCode s) {
  switch (s) {
    case STS_PRESENT: case STS_NEGATED: case STS_DEFAULTED: case STS_ABSENT:
    case STS_INVOPT: case STS_AMBOPT:
      return true;
    default:
      return false;
  }
}

// Reads every value of one option; a value may never outgrow the buffer.
void drain(const char* name, size_t size) {
  char buf[96];
  for (int guard = 0; guard < 2000; ++guard) {
    std::memset(buf, 0x55, sizeof buf);
    StatusCode s = cli_get_value(name, buf, size);
    if (s == STS_NORMAL || s == STS_COMMA || s == STS_CONCAT || s == STS_DEFAULTED) {
      size_t n = strnlen(buf, sizeof buf);
      if (n >= size) abort();  // no NUL inside the buffer given
      for (size_t i = size; i < sizeof buf; ++i)
        if (buf[i] != 0x55) abort();  // wrote past the buffer
      DateArg d{};
      char copy[96];
      std::memcpy(copy, buf, n + 1);
      if (parse_date_arg(copy, LocalDate{2026, 12, 20}, &d) == 1) {
        if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) abort();
      }
      int16_t index = -1, negated = -1;
      if (keyword_lookup(SORT_KEYS, kSortKeyCount, buf, &index, &negated) == 1) {
        if (index < 0 || index >= kSortKeyCount) abort();
      }
      if (s == STS_NORMAL || s == STS_DEFAULTED) return;
      continue;
    }
    return;  // STS_ABSENT, STS_INVVALUE, or a lookup fault
  }
  abort();  // a list that never ends
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  // The first byte, when it is below 0x20, picks the buffer size for values.
  size_t value_size = 81;
  if (!text.empty() && static_cast<unsigned char>(text[0]) < 0x20) {
    value_size = 1 + static_cast<unsigned char>(text[0]) * 3;
    text.erase(0, 1);
  }
  StatusCode parsed = cli_parse(COMMAND_TABLE, text.c_str());
  (void)parsed;
  // Any unique beginning, in any case, answers as the full name does; a
  // beginning that several names share is ambiguous. (A text refused whole
  // binds no table: then every name is unknown.)
  for (size_t i = 0; i < kCommandDefCount; ++i) {
    const std::string name = COMMAND_TABLE[i].name;
    const StatusCode full = cli_present(name.c_str());
    for (size_t len = 1; len <= name.size(); ++len) {
      std::string prefix = name.substr(0, len);
      int sharing = 0;
      for (size_t j = 0; j < kCommandDefCount; ++j)
        sharing += std::strncmp(COMMAND_TABLE[j].name, prefix.c_str(), len) == 0;
      for (char& c : prefix)
        if (c >= 'A' && c <= 'Z' && (len & 1)) c = static_cast<char>(c - 'A' + 'a');
      StatusCode got = cli_present(prefix.c_str());
      StatusCode want = full == STS_INVOPT ? STS_INVOPT : sharing > 1 ? STS_AMBOPT : full;
      if (got != want) abort();
    }
  }
  for (size_t i = 0; i < kCommandDefCount; ++i) {
    const char* name = COMMAND_TABLE[i].name;
    StatusCode p = cli_present(name);
    if (!is_answer(p)) abort();
    if (p == STS_PRESENT || p == STS_DEFAULTED) drain(name, value_size);
    // A second pass after the values were consumed must be as safe.
    cli_present(name);
    drain(name, value_size);
  }
  // Names taken from the text itself: abbreviations, NO forms, junk.
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '/' || c == '=' || c == '\0') {
      if (!word.empty() && word.size() < 40) {
        if (!is_answer(cli_present(word.c_str()))) abort();
        drain(word.c_str(), value_size);
      }
      word.clear();
    } else {
      word += c;
    }
  }
  cli_release();
  if (cli_present("INP1") != STS_INVOPT) abort();  // unbound after release
  return 0;
}
