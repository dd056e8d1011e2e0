/*
 * Matches DOS name patterns against names, stepping through both by cp932 characters.
 * dos_wildcard_match first runs glob on the whole pattern and, only for a name without a dot, may
 * retry with the pattern's ending cut off. glob walks pattern and name together and hands each
 * element other than '*' to element_matches, which reads bracket sets through set_end and in_set.
 */
#include "common/dos_wildcard.h"

#include <cstddef>

#include "common/sjis.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

unsigned code_at(std::string_view s, size_t i, size_t len) {
  unsigned c = static_cast<unsigned char>(s[i]);
  return len == 2 ? (c << 8) | static_cast<unsigned char>(s[i + 1]) : c;
}

unsigned upper(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
unsigned lower(unsigned c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Index of the ']' that closes the set opened at pattern[open], or kNone.
size_t set_end(std::string_view p, size_t open) {
  size_t i = open + 1;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
  size_t first = i;
  while (i < p.size()) {
    // A ']' in first place is a member, not the end: "[]a]" closes at index 3.
    if (p[i] == ']' && i > first) return i;
    i += sjis_char_len(p, i);
  }
  return kNone;
}

// Relies on set_end having found `close`, so at least one member stands between the brackets, even
// after a '!' or '^'.
bool in_set(std::string_view p, size_t open, size_t close, unsigned c) {
  size_t i = open + 1;
  bool negate = false;
  if (p[i] == '!' || p[i] == '^') {
    negate = true;
    ++i;
  }
  bool hit = false;
  unsigned cu = upper(c), cl = lower(c);
  while (i < close && !hit) {
    size_t len = sjis_char_len(p, i);
    unsigned lo = code_at(p, i, len);
    i += len;
    unsigned hi = lo;
    // A '-' right before the ']' is a member itself: in "[a-]" i + 1 equals close, so no range is
    // read.
    if (i + 1 < close && p[i] == '-') {
      size_t len2 = sjis_char_len(p, i + 1);
      hi = code_at(p, i + 1, len2);
      i += 1 + len2;
    }
    // Both cases are tried because the set is compared as written: 'E' is in "[a-f]" through its
    // lower-case form.
    for (unsigned v : {c, cu, cl}) {
      if (v >= lo && v <= hi) hit = true;
    }
  }
  return hit != negate;
}

// Matches one pattern element at p[pi] against the name character at n[ni];
// *next_pi receives the index after the element.
bool element_matches(std::string_view p, size_t pi, std::string_view n, size_t ni, size_t* next_pi) {
  size_t nlen = sjis_char_len(n, ni);
  unsigned c = code_at(n, ni, nlen);
  if (p[pi] == '?') {
    *next_pi = pi + 1;
    return true;
  }
  if (p[pi] == '[') {
    size_t close = set_end(p, pi);
    if (close != kNone) {
      *next_pi = close + 1;
      return in_set(p, pi, close, c);
    }
  }
  size_t plen = sjis_char_len(p, pi);
  *next_pi = pi + plen;
  unsigned pc = code_at(p, pi, plen);
  if (plen != nlen) return false;
  return plen == 2 ? pc == c : upper(pc) == upper(c);
}

// Only the latest '*' is remembered for another try. With "*AB" against "AAB", 'B' fails on the
// second 'A', so the star takes the first 'A' and matching restarts at name index 1, where it
// succeeds.
bool glob(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0;
  size_t star_pi = kNone, star_ni = 0;
  while (ni < n.size()) {
    size_t next_pi;
    if (pi < p.size() && p[pi] == '*') {
      star_pi = ++pi;
      star_ni = ni;
    } else if (pi < p.size() && element_matches(p, pi, n, ni, &next_pi)) {
      pi = next_pi;
      ni += sjis_char_len(n, ni);
    } else if (star_pi != kNone) {
      // Let the last star take one more character and try again from there.
      star_ni += sjis_char_len(n, star_ni);
      ni = star_ni;
      pi = star_pi;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // The name is used up here, so the rest of the pattern may hold nothing but stars.
  return pi == p.size();
}

bool has_single_dot(std::string_view s) {
  for (size_t i = 0; i < s.size(); i += sjis_char_len(s, i)) {
    if (s[i] == '.') return true;
  }
  return false;
}

// Walks from the start, since the last byte alone does not tell whether it is the second half of a
// character.
bool ends_in_single(std::string_view s, char c) {
  if (s.empty()) return false;
  size_t last = 0;
  for (size_t i = 0; i < s.size(); i += sjis_char_len(s, i)) last = i;
  return s[last] == c && sjis_char_len(s, last) == 1;
}

}  // namespace

bool has_dos_wildcards(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); i += sjis_char_len(pattern, i)) {
    char c = pattern[i];
    if (c == '*' || c == '?' || c == '[') return true;
  }
  return false;
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  if (glob(pattern, name)) return true;
  if (has_single_dot(name)) return false;
  // DOS: a name without a dot has an empty extension, which ".*" and "." take.
  if (pattern.size() >= 2 && ends_in_single(pattern, '*') && pattern[pattern.size() - 2] == '.' &&
      ends_in_single(pattern.substr(0, pattern.size() - 1), '.')) {
    // "A*.*" is cut to "A*", which takes "ABC".
    return glob(pattern.substr(0, pattern.size() - 2), name);
  }
  if (ends_in_single(pattern, '.')) return glob(pattern.substr(0, pattern.size() - 1), name);
  return false;
}
