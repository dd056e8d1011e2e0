/*
 * Builds canonical full paths from text, and tests for a directory by changing to it. full_path
 * picks the drive letter, puts that drive's current directory in front of a relative path and
 * hands the result to fold_components, which rebuilds it one component at a time. Lengths are
 * checked only in the versions that write to a char buffer.
 */
#include "filespec/full_path.h"

#include <cstring>

#include "filespec/text_walk.h"
#include "platform/dosview/drives.h"

namespace {

constexpr size_t kDrivePartLength = 2;  // "X:"

char upper_letter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char current_drive_letter() { return static_cast<char>('@' + current_drive()); }

bool read_drive_dir(char letter, std::string* dir) {
  char buf[kFullDirMax + 1];
  if (drive_current_dir(letter, buf, sizeof buf) != 0) return false;
  *dir = buf;
  return true;
}

}  // namespace

// A current directory WORK gives \WORK\; the root reads as an empty string and gives a single \,
// not two.
bool drive_dir_prefix(char letter, std::string* out) {
  std::string dir;
  if (!read_drive_dir(letter, &dir)) return false;
  *out = dir.empty() ? "\\" : "\\" + dir + "\\";
  return true;
}

// Moves by whole characters, so a double-byte character whose second byte is a backslash stays in
// one piece.
size_t next_component(const char* text, size_t pos, std::string* component) {
  if (is_dos_separator(text[pos])) ++pos;
  size_t start = pos;
  while (text[pos] != '\0' && !is_dos_separator(text[pos])) pos += char_size_at(text, pos);
  component->assign(text + start, pos - start);
  return pos;
}

void drop_last_component(std::string* out) {
  size_t sep = find_last_single_of(out->c_str(), "\\");
  // The drive part is never cut: ".." at "C:" leaves "C:".
  if (sep == kNotFound || sep < kDrivePartLength) sep = kDrivePartLength;
  out->erase(sep);
}

void fold_components(const char* text, std::string* out) {
  std::string component;
  size_t pos = 0;
  while (text[pos] != '\0') {
    pos = next_component(text, pos, &component);
    if (component == "..") {
      drop_last_component(out);
    } else if (component != ".") {
      *out += '\\';
      *out += component;
    }
  }
  // Everything was folded away, as for C:\.., and a bare "C:" would mean the current directory,
  // not the root.
  if (out->size() <= kDrivePartLength) *out += '\\';
}

bool full_path(const char* path, std::string* out) {
  char letter;
  const char* rest;
  if (path[0] != '\0' && path[1] == ':') {
    letter = upper_letter(path[0]);
    rest = path + 2;
  } else {
    letter = current_drive_letter();
    rest = path;
  }
  std::string text;
  // A bare drive means its current directory, taken without a closing separator: C: gives C:\WORK,
  // not C:\WORK\.
  if (rest[0] == '\0') {
    std::string dir;
    if (!read_drive_dir(letter, &dir)) return false;
    text = "\\" + dir;
  } else if (is_dos_separator(rest[0])) {
    text = rest;
  } else {
    if (!drive_dir_prefix(letter, &text)) return false;
    text += rest;
  }
  std::string result{letter, ':'};
  fold_components(text.c_str(), &result);
  *out = result;
  return true;
}

int full_path(const char* path, char* out, size_t out_size) {
  std::string result;
  if (!full_path(path, &result) || result.size() >= out_size) {
    if (out_size > 0) out[0] = '\0';
    return 0;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return 1;
}

bool is_directory(const char* path) {
  if (path[0] == '\0') return false;
  if (path[1] == ':' && path[2] == '\0') return true;
  int drive = current_drive();
  int named = (path[1] == ':') ? upper_letter(path[0]) - '@' : drive;
  if (named < 1 || named > kDriveCount) return false;
  // The trial below moves the directory of the named drive, so that one is saved, not the current
  // drive's.
  const char* saved = full_current_dir(named);
  if (saved == nullptr) return false;
  std::string saved_dir = saved;
  bool ok = change_to_path(path) == 0;
  // change_to_path selects a drive it names; put the current one back too.
  change_to_path(saved_dir.c_str());
  select_drive(drive);
  return ok;
}

namespace {

// "X:" must stay bare, as "X:\" would turn the drive's current directory into its root.
bool keeps_without_separator(const std::string& p) {
  if (p.size() == 1) return is_dos_separator(p[0]);
  if (p.size() == 2) return p[1] == ':';
  if (p.size() == 3) return p[1] == ':' && is_dos_separator(p[2]);
  return false;
}

}  // namespace

void append_separator(std::string* path) {
  if (!keeps_without_separator(*path)) *path += '\\';
}

int append_separator(char* path, size_t size) {
  std::string p = path;
  append_separator(&p);
  if (p.size() >= size) return 0;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return 1;
}
