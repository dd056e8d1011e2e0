#include "common/cp932.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

#include "common/sjis.h"

namespace {

struct Cp932Pair {
  uint16_t key;
  uint16_t value;
};

#include "common/cp932_table.inc"

// Binary search, so each table must stay sorted by key. Keys are 16 bits wide: a code point above
// 0xFFFF, such as an emoji, is refused before the search.
template <size_t N>
bool table_find(const Cp932Pair (&table)[N], uint32_t key, uint16_t* value) {
  if (key > 0xFFFF) return false;
  const Cp932Pair* end = table + N;
  const Cp932Pair* it = std::lower_bound(
      table, end, key, [](const Cp932Pair& p, uint32_t k) { return p.key < k; });
  if (it == end || it->key != key) return false;
  *value = it->value;
  return true;
}

}  // namespace



bool cp932_to_utf8(std::string_view cp932, std::string* out, size_t* bad_offset) {
  // ASCII is itself in both (the table's first 128 entries): most names
  // need no look-up at all.
  if (std::all_of(cp932.begin(), cp932.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out->assign(cp932.data(), cp932.size());
    return true;
  }
  out->clear();
  size_t i = 0;
  while (i < cp932.size()) {
    unsigned char c = static_cast<unsigned char>(cp932[i]);
    uint32_t code = c;
    size_t len = 1;
    if (is_lead_byte(c)) {
      if (i + 1 >= cp932.size()) {
        if (bad_offset) *bad_offset = i;
        return false;
      }
      code = (code << 8) | static_cast<unsigned char>(cp932[i + 1]);
      len = 2;
    }
    uint16_t u;
    if (!table_find(kCp932Decode, code, &u)) {
      if (bad_offset) *bad_offset = i;
      return false;
    }
    append_utf8(u, out);
    i += len;
  }
  return true;
}

bool utf8_to_cp932(std::string_view utf8, std::string* out, size_t* bad_offset) {
  out->clear();
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    size_t len = decode_utf8(utf8, i, &cp);
    uint16_t code;
    if (len == 0 || !table_find(kCp932Encode, cp, &code)) {
      if (bad_offset) *bad_offset = i;
      return false;
    }
    // Half-width katakana and ASCII take one byte; 表 is 0x955C and goes out as 95 5C.
    if (code > 0xFF) out->push_back(static_cast<char>(code >> 8));
    out->push_back(static_cast<char>(code & 0xFF));
    i += len;
  }
  return true;
}

const std::string& cp932_text(const char* utf8_literal) {
  // Keyed by content, so a reused buffer never gets a stale answer. Map
  // nodes never move: the references handed out stay valid.
  static std::mutex mutex;
  static std::map<std::string, std::string> cache;
  std::lock_guard<std::mutex> lock(mutex);
  std::string_view rest(utf8_literal);
  auto it = cache.find(std::string(rest));
  if (it != cache.end()) return it->second;
  std::string text;
  std::string piece;
  size_t bad = 0;
  // A program text that code page 932 cannot write is a programming error;
  // each such character shows as '?' rather than vanishing.
  while (!utf8_to_cp932(rest, &piece, &bad)) {
    text += piece;
    text.push_back('?');
    uint32_t cp;
    size_t len = decode_utf8(rest, bad, &cp);
    // Steps over the refused character, or over one byte if it is malformed. For "a😀b", bad is 1
    // and len is 4, which leaves "b" and ends in "a?b".
    rest.remove_prefix(bad + (len ? len : 1));
  }
  text += piece;
  return cache.emplace(std::string(utf8_literal), std::move(text)).first->second;
}


std::string typed_to_cp932(std::string_view word) {
  // Component by component: a list line may join a folder typed in UTF-8
  // with names below it already in cp932. A UTF-8 component never holds the
  // byte '\\', so cutting at every such byte is exact for it; cp932 pieces
  // cut at a second byte are not UTF-8 and are put back unchanged.
  std::string out;
  size_t start = 0;
  // Runs one step past the last byte so that the final component is handled too.
  for (size_t i = 0; i <= word.size(); ++i) {
    if (i < word.size() && word[i] != '\\' && word[i] != '/') continue;
    std::string_view piece = word.substr(start, i - start);
    std::string cp;
    // The converted form is used only when the whole piece converts; otherwise the typed bytes
    // stay.
    if (is_utf8_multibyte(piece) && utf8_to_cp932(piece, &cp)) out += cp; else out += piece;
    if (i < word.size()) out.push_back(word[i]);
    start = i + 1;
  }
  return out;
}
