#include "archiver/add/input_collector.h"

#include <memory>
#include <vector>

#include "lzh/archive_lock.h"
#include "lzh/input_name.h"
#include "archiver/messages.h"
#include "common/cp932.h"
#include "common/sjis.h"
#include "platform/dosview/drives.h"
#include "platform/files/files.h"
#include "platform/files/snapshot_input.h"

namespace {

std::string folder_of(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? std::string(".") : host_path.substr(0, slash);
}

constexpr size_t kResponseLineMax = 4096;
constexpr int kMaxDepth = 64;
}  // namespace

std::string exact_key(const std::string& stored_path) { return joined_dos_path(stored_path); }

void InputCollector::add(const std::string& typed, const std::string* known_host, int depth) {
  std::string dos = typed;
  // Only a response line can hold one; no host name can.
  if (dos.find('\0') != std::string::npos) return fail(Msg::kNulInLine, dos);
  if (dos.size() > InputStore::kMaxPath) return fail(Msg::kNameNotStorable, dos, "path too long");
  if (inputs_.full()) return fail(Msg::kNameNotStorable, dos, "too many files");
  std::string host;
  HostStat st;
  if (known_host) {
    host = *known_host;
    if (!host_lstat(host_, host, &st)) return fail(Msg::kFileMissing, dos);
  } else if (!resolve_in_last_folder(dos, &host, &st)) {
    if (!dos_to_host(dos, &host)) return fail(Msg::kFileMissing, dos);
    if (!host_lstat(host_, host, &st)) return fail(Msg::kFileMissing, dos);
  }
  if (host == archive_host_) return report(Msg::kSkipArchiveItself, dos);
  if (!known_host && host_bytes_.holds(dos)) dos = with_host_forms(dos, host);
  // Another run's lock or a killed run's new archive beside this archive.
  if (ArchiveLock::is_side_file(host) && folder_of(host) == folder_of(archive_host_))
    return report(Msg::kSkipSideFile, dos);
  StoredName name;
  std::string why;
  if (!make_stored_name(dos, o_.store_dirs, &name, &why)) return fail(Msg::kNameNotStorable, dos, why);
  if (st.is_symlink && depth == 0 && o_.recurse) {
    // A folder link the user named to recurse into is the start they
    // chose: followed. Anywhere else a link is stored as the link it is.
    HostStat target;
    std::string real = host_stat(host_, host, &target) && target.is_dir ? host_.realpath(host.c_str()) : "";
    if (!real.empty()) return add_dir(dos, real, name, depth);
  }
  if (st.is_dir) return add_dir(dos, host, name, depth);
  // Holds nothing to keep and cannot be made again: passed over, no loss.
  if (st.is_socket) return report(Msg::kSocketSkipped, dos);
  if (!st.is_regular && !st.is_symlink && !st.is_fifo) return fail(Msg::kNotRegular, dos);
  if (!st.is_regular) st.size = 0;
  take_folders_on_path(dos);
  take(dos, host, name, false, st.size, 0, 0);
}

namespace {

bool ends_in_separator(const std::string& path) {
  if (path.empty()) return false;
  char last = path.back();
  return (last == '\\' || last == '/') && sjis_class_at(path.c_str(), path.size() - 1) == SJIS_SINGLE;
}

// The folder part of a DOS path, without its last separator ("C:\A\B" of
// "C:\A\B\F.TXT"; "C:" of "C:F.TXT"; empty of "F.TXT").
std::string folder_part(const std::string& dos) {
  const size_t drive = dos.size() >= 2 && dos[1] == ':' ? 2 : 0;
  std::string folder = dos.substr(0, drive + dos_last_component_start(std::string_view(dos).substr(drive)));
  while (folder.size() > drive && ends_in_separator(folder)) folder.pop_back();
  return folder;
}

}  // namespace

void InputCollector::take_folders_on_path(const std::string& dos) {
  if (!o_.store_dirs) return;
  std::string folder = folder_part(dos);
  // Lists name the files of a folder one after another.
  if (folder == path_folder_) return;
  path_folder_ = folder;
  std::vector<std::string> chain;
  while (!split_dos_path(folder.size() >= 2 && folder[1] == ':' ? folder.substr(2) : folder).empty()) {
    // Its own folders were looked at with it.
    if (!path_folders_.insert(folder).second) break;
    chain.push_back(folder);
    folder = folder_part(folder);
  }
  constexpr uint32_t kDirType = 0040000;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    StoredName name;
    std::string why, host;
    HostStat hs;
    if (!make_stored_name(*it, true, &name, &why) || name.path().empty()) continue;
    // A folder reached through a link is the link's business, not a member.
    if (!dos_to_host(*it, &host) || !host_lstat(host_, host, &hs) || !hs.is_dir || hs.is_symlink) continue;
    take(*it, host, name, true, 0, hs.mtime, kDirType | hs.mode);
  }
}

void InputCollector::fail(Msg m, const std::string& name, const std::string& detail) {
  report(m, name, detail);
  ++failures_;
}

// Records an input unless its stored name is already taken. The same
// file spelt in another case is the same member, as on DOS; names that
// differ only in case are different host files, and both are kept; the
// very same stored name for another file would lose one of them.
void InputCollector::take(const std::string& dos, const std::string& host, const StoredName& name, bool folder,
                     uint64_t size_hint, int64_t mtime, uint32_t st_mode) {
  const std::string path = name.path();
  const std::string exact = exact_key(path);
  const uint64_t h = name_hash(name_key(path));
  bool same_file = false, taken = false;
  by_key_.find(h, [&](uint32_t i) {
    StoredName other;
    std::string why;
    make_stored_name(inputs_.dos(i), o_.store_dirs, &other, &why);
    if (name_key(other.path()) != name_key(path)) return false;
    if (inputs_.host(i) == host) return same_file = true;
    if (exact_key(other.path()) == exact) taken = true;
    return taken;
  });
  if (same_file) return;
  if (taken) {
    if (!folder) fail(Msg::kDuplicateName, dos, path);
    return;
  }
  uint32_t n = folder ? inputs_.add_folder(dos, host, mtime, st_mode) : inputs_.add_file(dos, host, size_hint);
  by_key_.add(h, n);
  if (on_take) on_take(n);
}

// Lists name the files of one folder after another: the folder is
// resolved once, and a file whose name converts exactly is found there
// with a single lstat (the first match a full resolution would make too).
// False when the full resolution must decide.
bool InputCollector::resolve_in_last_folder(const std::string& dos, std::string* host, HostStat* st) {
  PathParts pp = split_path(dos);
  std::string name = pp.name + pp.ext;
  if (pp.dir.empty() || name.empty() || name == "." || name == "..") return false;
  std::string dir = pp.drive + pp.dir;
  if (dir.size() > pp.drive.size() + 1) dir.pop_back();
  if (dir != folder_dos_) {
    folder_dos_ = dir;
    folder_ok_ = dos_to_host(dir, &folder_host_);
    folder_.reset(folder_ok_ ? new HostFolder(host_, folder_host_) : nullptr);
  }
  std::string utf8;
  if (!folder_ok_ || !cp932_to_utf8(name, &utf8)) return false;
  *host = folder_host_ + (folder_host_ == "/" ? "" : "/") + utf8;
  // The folder is walked to once; each name in it is one look-up.
  return folder_->lstat(utf8, st);
}

void InputCollector::add_dir(const std::string& dos, const std::string& host, const StoredName& name, int depth) {
  if (!o_.store_dirs && !o_.recurse) return fail(Msg::kDirNeedsX, dos);
  std::unique_ptr<SnapshotInput> d;
  SnapshotOpen how = SnapshotInput::open(host_, host, &d);
  if (how == SnapshotOpen::kLinkOnWay) return fail(Msg::kLinkOnWay, dos);
  if (!d && o_.store_dirs && !o_.recurse) {
    // A folder this user may not read still has a mode and a time to keep;
    // what is in it (the lister's business) is named there.
    HostStat hs;
    if (host_lstat(host_, host, &hs) && hs.is_dir && !hs.is_symlink) {
      constexpr uint32_t kDirType = 0040000;
      return take(dos, host, name, true, 0, hs.mtime, kDirType | hs.mode);
    }
  }
  if (!d) return fail(Msg::kDirUnreadable, dos);
  if (!d->info().is_dir) return fail(Msg::kChangedType, dos);
  if (o_.store_dirs) {
    take(dos, host, name, true, 0, d->info().mtime, d->info().st_mode);
  }
  if (!o_.recurse) return;
  if (depth >= kMaxDepth) return fail(Msg::kDirUnreadable, dos);
  std::vector<std::string> names;
  if (!d->list(&names)) return fail(Msg::kDirUnreadable, dos);
  d.reset();
  std::vector<std::string> dos_names = dos_names_in_folder(host, names);
  std::string prefix = dos;
  if (!prefix.empty()) {
    char last = prefix.back();
    bool sep = (last == '\\' || last == '/' || last == ':') &&
               sjis_class_at(prefix.c_str(), prefix.size() - 1) == SJIS_SINGLE;
    if (!sep) prefix += '\\';
  }
  for (size_t i = 0; i < names.size(); ++i) {
    std::string child_host = host + (host == "/" ? "" : "/") + names[i];
    const std::string& dn = i < dos_names.size() ? dos_names[i] : names[i];
    add(prefix + dn, &child_host, depth + 1);
  }
}

bool read_response(Host& host, const std::string& dos, const std::function<void(const std::string&)>& take) {
  std::unique_ptr<InputFile> f = InputFile::open(host, dos.c_str());
  if (!f) {
    report(Msg::kNoResponseFile, dos);
    return false;
  }
  std::string line, piece;
  for (;;) {
    bool got = f->read_line(&piece, kResponseLineMax);
    if (got) line += piece;
    if (got && (line.empty() || line.back() != '\n')) continue;
    if (!got && line.empty()) break;
    while (!line.empty() && is_white(line.back())) line.pop_back();
    // A line with a NUL goes as it is, to be refused by name.
    if (!line.empty()) take(line.find('\0') != std::string::npos ? line : typed_to_cp932(line));
    line.clear();
    if (!got) break;
  }
  if (f->error()) {
    report(Msg::kResponseReadError, dos);
    return false;
  }
  return true;
}

