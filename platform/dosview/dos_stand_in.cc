#include "platform/dosview/dos_stand_in.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "common/cp932.h"
#include "common/sjis.h"
#include "common/dos_path.h"

namespace {

// A folder holds fewer names than this; the search for a free "~N" ends.
constexpr unsigned kMaxSuffix = 100000000;
// Buckets that the set of forms keeps between folders.
constexpr size_t kKeptBuckets = 4096;

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string folded(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    if (sjis_char_len(out, i) == 2) ++i;
    else out[i] = fold(out[i]);
  }
  return out;
}

bool dos_forbidden(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return true;
    default: return false;
  }
}

bool plain_name(std::string_view s) {
  if (s.empty() || s.back() == ' ') return false;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || dos_forbidden(c)) return false;
  }
  return true;
}

void put_byte(unsigned char c, std::string* out) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "{%02X}", c);
  *out += hex;
}

void put_code_point(uint32_t cp, std::string* out) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "{U%04X}", static_cast<unsigned>(cp));
  *out += hex;
}

// The name with "~N" put before its extension (a final dot that does not
// start the name).
std::string with_suffix(std::string_view form, unsigned n) {
  size_t dot = form.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = form.size();
  std::string out(form.substr(0, dot));
  out += '~';
  out += std::to_string(n);
  out.append(form.substr(dot));
  return out;
}

}  // namespace

size_t DosFoldHash::operator()(std::string_view s) const {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (sjis_char_len(s, i) == 2) {
      h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      c = s[++i];
    } else {
      c = fold(c);
    }
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

bool DosFoldEqual::operator()(std::string_view a, std::string_view b) const { return dos_name_equal_ci(a, b); }

std::string dos_stand_in(std::string_view host_name) {
  if (plain_name(host_name)) return std::string(host_name);
  std::string out;
  std::string piece;
  // Blanks at the end are shown: a list line loses them.
  size_t keep_end = host_name.size();
  while (keep_end > 0 && host_name[keep_end - 1] == ' ') --keep_end;
  for (size_t i = 0; i < host_name.size();) {
    unsigned char c = static_cast<unsigned char>(host_name[i]);
    if (i >= keep_end) {
      put_byte(c, &out);
      ++i;
      continue;
    }
    if (c < 0x80) {
      if (dos_forbidden(c)) put_byte(c, &out);
      else out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    uint32_t cp = 0;
    size_t len = decode_utf8(host_name, i, &cp);
    if (len == 0) {
      put_byte(c, &out);
      ++i;
      continue;
    }
    if (utf8_to_cp932(host_name.substr(i, len), &piece) && !piece.empty() &&
        !(piece.size() == 1 && dos_forbidden(static_cast<unsigned char>(piece[0])))) {
      out += piece;
    } else {
      put_code_point(cp, &out);
    }
    i += len;
  }
  return out;
}

bool dos_form_is_exact(std::string_view form, std::string_view host_name) {
  if (plain_name(host_name)) return form == host_name;
  std::string back;
  return cp932_to_utf8(form, &back) && back == host_name;
}

void stand_in_folder_forms(const std::vector<std::string_view>& names, std::vector<std::string>* forms) {
  const size_t n = names.size();
  forms->resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (plain_name(names[i])) (*forms)[i].clear();
    else (*forms)[i] = dos_stand_in(names[i]);
  }
  auto form_of = [&](size_t i) -> std::string_view {
    return (*forms)[i].empty() ? names[i] : std::string_view((*forms)[i]);
  };
  // Every own form is taken first, so that no "~N" can take a form that
  // belongs to a name of its own.
  // Kept from folder to folder: a walk reads many.
  thread_local std::unordered_set<std::string_view, DosFoldHash, DosFoldEqual> taken;
  if (taken.bucket_count() > kKeptBuckets && taken.bucket_count() > 4 * n) {
    // Clearing costs the buckets; a huge folder must not slow every other.
    std::unordered_set<std::string_view, DosFoldHash, DosFoldEqual>().swap(taken);
  }
  taken.clear();
  taken.reserve(n);
  std::vector<size_t> clashing;
  for (size_t i = 0; i < n; ++i) {
    if (!taken.insert(form_of(i)).second) clashing.push_back(i);
  }
  if (clashing.empty()) return;

  // Every member of every group of forms that meet, the first one included.
  std::unordered_set<std::string_view, DosFoldHash, DosFoldEqual> clash_forms;
  for (size_t i : clashing) clash_forms.insert(form_of(i));
  std::vector<size_t> members;
  for (size_t i = 0; i < n; ++i) {
    if (clash_forms.count(form_of(i))) members.push_back(i);
  }
  std::vector<uint8_t> exact(n, 0);
  for (size_t i : members) exact[i] = dos_form_is_exact(form_of(i), names[i]);
  DosFoldHash hash;
  DosFoldEqual equal;
  std::sort(members.begin(), members.end(), [&](size_t a, size_t b) {
    std::string_view fa = form_of(a), fb = form_of(b);
    if (!equal(fa, fb)) {
      // Any fixed order between groups; within one the winner comes first.
      size_t ha = hash(fa), hb = hash(fb);
      if (ha != hb) return ha < hb;
      return folded(fa) < folded(fb);
    }
    if (exact[a] != exact[b]) return exact[a] > exact[b];
    return names[a] < names[b];
  });
  // Losers, in host byte order, take the smallest free "~N".
  std::vector<size_t> losers;
  for (size_t k = 1; k < members.size(); ++k) {
    if (equal(form_of(members[k]), form_of(members[k - 1]))) losers.push_back(members[k]);
  }
  std::sort(losers.begin(), losers.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
  std::vector<std::string> renamed(losers.size());
  std::unordered_set<std::string, DosFoldHash, DosFoldEqual> added;
  for (size_t k = 0; k < losers.size(); ++k) {
    std::string_view base = form_of(losers[k]);
    for (unsigned s = 2; s < kMaxSuffix; ++s) {
      std::string candidate = with_suffix(base, s);
      if (taken.count(candidate) || added.count(candidate)) continue;
      renamed[k] = candidate;
      added.insert(std::move(candidate));
      break;
    }
  }
  for (size_t k = 0; k < losers.size(); ++k) (*forms)[losers[k]] = std::move(renamed[k]);
}
