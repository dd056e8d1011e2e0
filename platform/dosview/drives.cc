// One file though long: every function here works on the one drive table, under its lock.
#include "platform/dosview/drives.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "common/dos_path.h"
#include "common/cp932.h"
#include "common/sjis.h"
#include "platform/console.h"
#include "platform/dosview/dos_names.h"
#include "platform/dosview/view_host.h"
#include "platform/host_fs.h"

namespace {

// Both part lists are empty for the root "/", which host_from_parts turns back into "/". The host
// path of the current directory is root_parts followed by dir.
struct Drive {
  bool exists = false;
  std::string root;                    // as mapped, normalized
  std::vector<std::string> root_parts; // root split at '/'
  std::vector<std::string> real_parts; // root with links resolved
  std::vector<std::string> dir;        // current directory: host names below root
};

// current is -1 only while init_locked looks for a drive; afterwards it is the index of a drive
// that exists, so it can be used without a check.
struct State {
  bool ready = false;
  Drive drives[kDriveCount];
  int current = 2;  // index: 0 = A
};

// Built at first use, so it also serves callers that run during static initialization. Being
// recursive, it lets a thread that holds it enter a public function again without a deadlock.
std::recursive_mutex& state_mutex() {
  static std::recursive_mutex m;
  return m;
}

// The helpers in this namespace take no lock: the public function that calls them must hold
// state_mutex() for as long as it uses the state.
State& state() {
  static State s;
  return s;
}

Host& map_host() { return view_host(); }


// {"srv", "data"} and {"x"} give "/srv/data/x". There is no trailing '/', except that two empty
// lists give "/".
std::string host_from_parts(const std::vector<std::string>& a, const std::vector<std::string>& b = {}) {
  std::string s;
  for (const auto& p : a) s += "/" + p;
  for (const auto& p : b) s += "/" + p;
  return s.empty() ? "/" : s;
}

std::string drive_host_path(const Drive& d, const std::vector<std::string>& below) {
  return host_from_parts(d.root_parts, below);
}

// Compares whole components, so /srv/data does not hold /srv/database. An empty prefix holds every
// path, which is how a drive on "/" contains them all.
bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  if (prefix.size() > path.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (path[i] != prefix[i]) return false;
  return true;
}

// The drive whose folder holds the host path most closely, and the names
// below that folder. -1 when none does.
int containing_drive(const std::vector<std::string>& path, std::vector<std::string>* below) {
  State& s = state();
  int best = -1;
  size_t best_len = 0;
  for (int i = 0; i < kDriveCount; ++i) {
    const Drive& d = s.drives[i];
    if (!d.exists) continue;
    // The working folder may come with links resolved while the drive was mapped through a link,
    // so both spellings count. best_len belongs to the spelling that matched, which cuts the names
    // below correctly even when the two differ in depth.
    for (const auto* root : {&d.root_parts, &d.real_parts}) {
      if (!starts_with(path, *root)) continue;
      // A root of "/" has length 0 and would never be greater than best_len, hence the test for
      // best < 0. On equal lengths the lower letter stays.
      if (best < 0 || root->size() > best_len) {
        best = i;
        best_len = root->size();
      }
    }
  }
  if (best >= 0) below->assign(path.begin() + best_len, path.end());
  return best;
}

void warn_entry(const std::string& entry, const char* why) {
  std::string shown;
  if (!utf8_to_cp932(entry, &shown)) shown = entry;
  err_write("Warning: DOSDRIVES entry \"" + shown + "\" ignored: " + why + "\n");
}

void parse_dosdrives(const std::string& text, bool seen[kDriveCount]) {
  State& s = state();
  size_t i = 0;
  // The end itself is a valid start: after "C=/;" one empty entry is read and skipped, and i then
  // passes the size, which ends the loop.
  while (i <= text.size()) {
    size_t j = text.find(';', i);
    if (j == std::string::npos) j = text.size();
    std::string entry = text.substr(i, j - i);
    i = j + 1;
    if (entry.empty()) continue;
    char letter = entry[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (entry.size() < 2 || entry[1] != '=' || letter < 'A' || letter > 'Z') {
      warn_entry(entry, "not of the form LETTER=/FOLDER");
      continue;
    }
    std::string folder = entry.substr(2);
    if (folder.empty() || folder[0] != '/') {
      warn_entry(entry, "the folder is not an absolute host path");
      continue;
    }
    int idx = letter - 'A';
    if (seen[idx]) {
      warn_entry(entry, "the drive is mapped already");
      continue;
    }
    // Claimed before the folder is looked at, so a missing folder still uses up its letter: a
    // later entry for it is refused, and C gets no default. Malformed entries were turned away
    // above and leave the letter free.
    seen[idx] = true;
    Drive& d = s.drives[idx];
    d.root_parts = host_path_parts(folder);
    // Rebuilt from the parts, so "/srv//data/" is kept as "/srv/data".
    d.root = host_from_parts(d.root_parts);
    if (host_kind(map_host(), d.root) != HostKind::kDir) continue;  // no such drive
    d.exists = true;
    std::string real = map_host().realpath(d.root.c_str());
    d.real_parts = real.empty() ? d.root_parts : host_path_parts(real);
  }
}

// If the stored directory can no longer be entered, the drive falls back to its root, and dir is
// cleared so that it matches where the host now is. False means that even the root could not be
// entered.
bool enter_current_locked() {
  State& s = state();
  Drive& d = s.drives[s.current];
  if (map_host().chdir(drive_host_path(d, d.dir).c_str()) == 0) return true;
  d.dir.clear();
  return map_host().chdir(d.root.c_str()) == 0;
}

// The order matters: the old state goes first, and the host is bound before DOSDRIVES and the
// working folder are read, since map_host() must already answer for the new host. ready is set
// early so that a nested ensure_ready() does not start over.
void init_locked(Host* host) {
  State& s = state();
  s = State();
  s.ready = true;
  view_host_bind(host);
  const std::string dosdrives = map_host().env_get("DOSDRIVES").value_or("");
  const std::string host_cwd = map_host().getcwd();
  bool seen[kDriveCount] = {};
  parse_dosdrives(dosdrives, seen);
  const int c = 'C' - 'A';
  // Asks whether C was named, not whether it exists: a C mapped to a missing folder stays no
  // drive. The default leaves the part lists empty, which stands for "/".
  if (!seen[c]) {
    Drive& d = s.drives[c];
    d.exists = true;
    d.root = "/";
  }
  std::vector<std::string> below;
  int found = host_cwd.empty() || host_cwd[0] != '/' ? -1 : containing_drive(host_path_parts(host_cwd), &below);
  if (found >= 0) {
    s.current = found;
    s.drives[found].dir = below;
  } else {
    s.current = -1;
    if (s.drives[c].exists) s.current = c;
    for (int i = 0; s.current < 0 && i < kDriveCount; ++i)
      if (s.drives[i].exists) s.current = i;
    // The slot is wiped, not just marked as existing: a C entry with a missing folder has left its
    // parts there, and drive_host_path would go on building that folder despite the root "/".
    if (s.current < 0) {
      // Nothing mapped exists: fall back to the host root so there is
      // always a current drive.
      s.drives[c] = Drive();
      s.drives[c].exists = true;
      s.drives[c].root = "/";
      s.current = c;
    }
  }
  enter_current_locked();
}

void ensure_ready() {
  if (!state().ready) init_locked(nullptr);
}

// Gives 0 to 25, or -1 for anything but a letter. It does not tell whether the drive exists;
// callers check that.
int drive_index(char letter) {
  if (letter == 0) return state().current;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return -1;
  return letter - 'A';
}

// kDir asks for an existing directory all the way down; kFileOrNew lets the last component be a
// file or be missing.
enum class Want { kDir, kFileOrNew };

// Walks a DOS path to the drive index and host names below its root.
bool resolve(std::string_view dos, Want want, int* drive, std::vector<std::string>* below) {
  // The outputs are written only on success. Names are collected as the host spells them, so a
  // search for "OTHER" can yield "Other".
  State& s = state();
  int idx = s.current;
  if (starts_with_drive(dos)) {
    idx = drive_index(dos[0]);
    if (idx < 0) return false;
    dos.remove_prefix(2);
  }
  const Drive& d = s.drives[idx];
  if (!d.exists) return false;
  std::vector<std::string> parts = split_dos_path(dos);
  // A relative path starts in the directory of the drive it names: "C:WORK" uses C's even while D
  // is current. The drive prefix is already off, so "D:\X" counts as rooted here.
  std::vector<std::string> names = dos_is_rooted(dos) ? std::vector<std::string>() : d.dir;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part == ".") continue;
    // Drops the last name collected without asking the host, and does nothing at the root. The
    // component before it was looked up already, so "NOSUCH\.." still fails.
    if (part == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    std::string folder = drive_host_path(d, names);
    std::string name;
    if (find_host_name(folder, part, &name)) {
      if ((!last || want == Want::kDir) && host_kind(map_host(), host_join(folder, name)) != HostKind::kDir)
        return false;
      names.push_back(name);
    } else {
      if (!last || want == Want::kDir) return false;
      names.push_back(new_host_name(part));
    }
  }
  *drive = idx;
  *below = std::move(names);
  return true;
}

// DOS form of names below a drive's root, joined by '\\', each as its
// folder names it.
bool dos_below(const Drive& d, const std::vector<std::string>& names, std::string* out) {
  // Walks the host folders alongside the text, because a form can depend on its neighbours in the
  // folder. On failure out may hold half a path, so callers pass a local string.
  out->clear();
  std::string folder = drive_host_path(d, {});
  for (size_t i = 0; i < names.size(); ++i) {
    std::string form;
    if (!host_entry_to_dos(folder, names[i], &form)) return false;
    if (i) out->push_back('\\');
    *out += form;
    folder = host_join(folder, names[i]);
  }
  return true;
}

int select_locked(int drive) {
  State& s = state();
  if (drive < 1 || drive > kDriveCount || !s.drives[drive - 1].exists) return -1;
  int before = s.current;
  s.current = drive - 1;
  if (!enter_current_locked()) {
    // Neither the directory nor the root could be entered, so both the selection and the host's
    // working directory go back to the previous drive.
    s.current = before;
    enter_current_locked();
    return -1;
  }
  return 0;
}

int change_locked(const char* path) {
  if (!path || !*path) return -1;
  std::string_view p(path);
  bool names_drive = starts_with_drive(p);
  int idx;
  std::vector<std::string> names;
  if (!resolve(p, Want::kDir, &idx, &names)) return -1;
  State& s = state();
  std::string host = drive_host_path(s.drives[idx], names);
  if (!host_executable(map_host(), host)) return -1;
  // Only the current drive moves the host's directory now, and it does so before dir is stored, so
  // a failure leaves the map as it was. Another drive's directory is entered when that drive is
  // selected.
  if (idx == s.current && map_host().chdir(host.c_str()) != 0) return -1;
  s.drives[idx].dir = std::move(names);
  if (names_drive) return select_locked(idx + 1);
  return 0;
}

}  // namespace

// "/a//b/../c/" gives a, c, and a ".." with nothing before it is dropped. The leading '/' leaves
// no trace, so a caller that needs an absolute path must test for it first.
std::vector<std::string> host_path_parts(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view p = path.substr(i, j - i);
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      parts.emplace_back(p);
    }
    i = j + 1;
  }
  return parts;
}

void drives_init(Host& host) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  init_locked(&host);
}

void drives_forget_host(const Host& host) { view_host_forget(host); }

bool drive_exists(int drive) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  return drive >= 1 && drive <= kDriveCount && state().drives[drive - 1].exists;
}

std::string drive_host_root(int drive) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  if (drive < 1 || drive > kDriveCount || !state().drives[drive - 1].exists) return std::string();
  return state().drives[drive - 1].root;
}

int current_drive() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  return state().current + 1;
}

int select_drive(int drive) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  return select_locked(drive);
}

int drive_current_dir(char letter, char* buf, size_t size) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  int idx = drive_index(letter);
  if (idx < 0 || !state().drives[idx].exists || !buf || size == 0) return -1;
  std::string text;
  // size counts the closing zero: "WORK\SUB" needs 9 bytes. buf is left untouched on failure.
  if (!dos_below(state().drives[idx], state().drives[idx].dir, &text) || text.size() + 1 > size) return -1;
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return 0;
}

// The lock ends with the call but the buffer is shared, so the text must be copied before another
// call, from whichever thread, replaces it.
const char* full_current_dir(int drive) {
  static char buffer[kFullDirMax];
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  if (drive < 0 || drive > kDriveCount) return nullptr;
  int idx = drive == 0 ? state().current : drive - 1;
  if (!state().drives[idx].exists) return nullptr;
  std::string text;
  if (!dos_below(state().drives[idx], state().drives[idx].dir, &text)) return nullptr;
  text.insert(0, std::string(1, static_cast<char>('A' + idx)) + ":\\");
  if (text.size() + 1 > sizeof buffer) return nullptr;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

int change_to_path(const char* path) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  return change_locked(path);
}

void restore_dirs(const char* target, const char* origin) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  // Both results are ignored, so a target that is gone does not keep the origin from being
  // restored. The origin comes last because, given with its drive letter, it decides which drive
  // ends up current.
  change_locked(target);
  change_locked(origin);
}

bool dos_to_host(std::string_view dos_path, std::string* host_path) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  int idx;
  std::vector<std::string> names;
  // Success does not mean that the file exists, only that the folders leading to it do.
  if (!resolve(dos_path, Want::kFileOrNew, &idx, &names)) return false;
  *host_path = drive_host_path(state().drives[idx], names);
  return true;
}

bool host_to_dos(std::string_view host_path, std::string* dos_path) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  ensure_ready();
  if (host_path.empty() || host_path[0] != '/') return false;
  std::vector<std::string> below;
  int idx = containing_drive(host_path_parts(host_path), &below);
  // A drive's own root has no names below it and comes out as "C:\" with nothing after it.
  if (idx < 0) return false;
  std::string text;
  if (!dos_below(state().drives[idx], below, &text)) return false;
  *dos_path = std::string(1, static_cast<char>('A' + idx)) + ":\\" + text;
  return true;
}
