/*
 * Turns typed DOS paths into the names stored in an archive. A line is converted to code page 932,
 * its components are checked for host bytes, those found are swapped for the host entry's DOS
 * forms, and make_stored_name does the rest. ListedNames must give the same answer for a folder
 * and name: it keeps the folder's results, joins plain ASCII names to them and sends other names
 * down the full route. Each cache remembers just the last folder, so it pays off when names come
 * grouped by folder.
 */
#include "lzh/input_name.h"

#include <vector>

#include "common/cp932.h"
#include "common/dos_path.h"
#include "platform/dosview/dos_names.h"
#include "platform/dosview/drives.h"

bool holds_host_bytes(std::string_view components, bool* decided) {
  *decided = false;
  bool held = false;
  std::string utf8, form;
  for_each_dos_component(components, [&](std::string_view c) {
    // Returning ends this callback alone, so later components still arrive and must not change the
    // verdict.
    if (*decided) return;
    if (c == "." || c == "..") {
      *decided = true;
      return;
    }
    // The conversion runs first because it fills utf8, which host_name_to_dos then reads.
    if (!cp932_to_utf8(c, &utf8) || has_control_char(c) || (host_name_to_dos(utf8, &form) && form != c)) {
      *decided = true;
      held = true;
    }
  });
  return held;
}

std::string with_host_forms(const std::string& dos, const std::string& host) {
  std::string full;
  if (!host_to_dos(host, &full)) return dos;
  size_t from = dos.size() >= 2 && dos[1] == ':' ? 2 : 0;
  std::vector<std::string> typed = split_dos_path(std::string_view(dos).substr(from));
  std::vector<std::string> forms = split_dos_path(std::string_view(full).substr(full.size() >= 2 && full[1] == ':' ? 2 : 0));
  // With fewer forms than typed components there is nothing to pair them with, so the typed path
  // stands.
  if (typed.empty() || forms.size() < typed.size()) return dos;
  std::string out = dos.substr(0, from);
  if (from < dos.size() && (dos[from] == '\\' || dos[from] == '/')) out += '\\';
  // Takes as many components from the end as were typed, so a relative path stays relative. Typed
  // docs\a has two; if the full path has four, the loop starts at index 2 and gives the last two.
  for (size_t i = forms.size() - typed.size(); i < forms.size(); ++i) {
    if (i > forms.size() - typed.size()) out += '\\';
    out += forms[i];
  }
  return out;
}

bool HostBytesCheck::holds(const std::string& dos) {
  std::string_view path(dos);
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  const size_t cut = dos_last_component_start(path);
  if (!set_ || path.substr(0, cut) != folder_) {
    folder_.assign(path.substr(0, cut));
    set_ = true;
    held_ = holds_host_bytes(folder_, &decided_);
  }
  // The first deciding component wins, so a folder that decided answers for its files too;
  // otherwise the last component is checked alone.
  if (decided_) return held_;
  bool decided;
  return holds_host_bytes(path.substr(cut), &decided);
}

bool input_stored_name(const std::string& line, bool with_dirs, HostBytesCheck* check, StoredName* out,
                       std::string* why) {
  std::string dos = typed_to_cp932(line);
  if (check->holds(dos)) {
    std::string host;
    if (dos_to_host(dos, &host)) dos = with_host_forms(dos, host);
  }
  return make_stored_name(dos, with_dirs, out, why);
}

namespace {

// Names that every step of input_stored_name leaves as they are and that
// hold nothing of a path: printable ASCII without separators, a drive's ':'
// or a name of dots alone.
bool plain_name(std::string_view n) {
  if (n.empty() || n == "." || n == "..") return false;
  for (char c : n) {
    if (c < 0x20 || c > 0x7E || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

}  // namespace

bool ListedNames::slow(std::string_view folder, std::string_view name, std::string* path, std::string* key) {
  StoredName n;
  std::string why;
  std::string line(folder);
  line.append(name.data(), name.size());
  if (!input_stored_name(line, true, &check_, &n, &why)) return false;
  *path = n.path();
  *key = name_key(*path);
  return true;
}

bool ListedNames::stored(std::string_view folder, std::string_view name, std::string* path, std::string* key) {
  // An empty folder is a valid value, so folder_set_ is what marks the first call.
  if (!folder_set_ || folder != folder_) {
    folder_.assign(folder.data(), folder.size());
    folder_set_ = true;
    // The folder as "a" stores it, found with a plain stand-in name.
    StoredName n;
    std::string why;
    folder_cp932_ = typed_to_cp932(folder_ + "X");
    // X is one ASCII byte, so dropping the last byte leaves the folder's own converted form.
    folder_cp932_.pop_back();
    folder_ok_ = make_stored_name(folder_cp932_ + "X", true, &n, &why);
    dir_ = n.dir;
    dir_key_ = name_key(dir_);
    // HostBytesCheck's verdict on the folder part, kept for its names.
    std::string_view part(folder_cp932_);
    if (part.size() >= 2 && part[1] == ':') part.remove_prefix(2);
    folder_bytes_ = holds_host_bytes(part, &folder_decided_);
  }
  if (!folder_ok_ || !plain_name(name)) return slow(folder, name, path, key);
  // holds_host_bytes of a plain name: its code page 932 and UTF-8 forms are
  // the name itself, so only its DOS form can tell.
  if (folder_decided_ ? folder_bytes_ : (host_name_to_dos(name, &scratch_) && scratch_ != name)) {
    return slow(folder, name, path, key);
  }
  path->assign(dir_);
  key->assign(dir_key_);
  if (!dir_.empty()) {
    *path += '\\';
    *key += '\\';
  }
  path->append(name.data(), name.size());
  // Folds ASCII letters as name_key does, so Notes.Txt adds NOTES.TXT to the key.
  for (char c : name) key->push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  // The folder was tried with a one-letter name, so the real length is known only now. On false,
  // path and key have already been written.
  if (path->size() > kMaxStoredPathBytes) return false;
  return true;
}
