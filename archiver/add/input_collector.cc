#include "archiver/add/input_collector.h"

#include <memory>
#include <string_view>
#include <vector>

#include "archiver/add/look_ahead.h"
#include "lzh/archive_lock.h"
#include "lzh/input_name.h"
#include "archiver/messages.h"
#include "common/cp932.h"
#include "common/dos_path.h"
#include "common/sjis.h"
#include "platform/dosview/drives.h"
#include "platform/files/files.h"
#include "platform/files/snapshot_input.h"

namespace {

constexpr size_t kResponseLineMax = 4096;
constexpr int kMaxDepth = 64;

// Each non-blank line of response file `dos`, trailing white space off, to
// take(line, convert): convert says whether it is still to be made cp932 (a
// line with a NUL goes as it is, to be refused by name). `before_report`
// runs before a fault is named.
template <class Take>
bool read_lines(Host& host, const std::string& dos, Take&& take, const std::function<void()>& before_report) {
  std::unique_ptr<InputFile> f = InputFile::open(host, dos.c_str());
  if (!f) {
    if (before_report) before_report();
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
    if (!line.empty()) {
      const bool convert = line.find('\0') == std::string::npos;
      take(std::move(line), convert);
    }
    line.clear();
    if (!got) break;
  }
  if (f->error()) {
    if (before_report) before_report();
    report(Msg::kResponseReadError, dos);
    return false;
  }
  return true;
}

}  // namespace

std::string exact_key(const std::string& stored_path) { return joined_dos_path(stored_path); }

InputCollector::InputCollector(Host& host, const LhaSwitches& o, const std::string& archive_host)
    : host_(host), o_(o), archive_host_(archive_host), looker_(host, o, archive_host_) {}

InputCollector::~InputCollector() = default;

void InputCollector::look_ahead(int threads) {
  if (threads > 0 && !ahead_) ahead_ = std::make_unique<LookAhead>(threads, host_, o_, archive_host_, looker_,
                                                              [this](FoundInput& f) { place(f, 0); });
}

void InputCollector::add_typed(std::string dos) {
  if (ahead_) return ahead_->add(dos, false);
  FoundInput f;
  f.dos = std::move(dos);
  looker_.look(&f, false);
  place(f, 0);
}

void InputCollector::flush() {
  if (ahead_) ahead_->flush();
}

bool InputCollector::add_response(const std::string& dos) {
  auto take = [&](std::string&& line, bool convert) {
    if (ahead_) return ahead_->add(line, convert);
    FoundInput f;
    f.dos = std::move(line);
    f.convert = convert;
    looker_.look(&f, false);
    place(f, 0);
  };
  return read_lines(host_, dos, take, [&] { flush(); });
}

void InputCollector::add_known(const std::string& dos, const std::string& host, int depth) {
  FoundInput f;
  f.dos = dos;
  f.host = host;
  looker_.look(&f, true);
  place(f, depth);
}

void InputCollector::place(FoundInput& f, int depth) {
  const std::string& dos = f.dos;
  // Only a response line can hold one; no host name can.
  if (dos.find('\0') != std::string::npos) return fail(Msg::kNulInLine, dos);
  if (dos.size() > InputStore::kMaxPath) return fail(Msg::kNameNotStorable, dos, "path too long");
  if (inputs_.full()) return fail(Msg::kNameNotStorable, dos, "too many files");
  switch (f.verdict) {
    case FoundInput::kUnlooked:
    case FoundInput::kMissing:
      return fail(Msg::kFileMissing, dos);
    case FoundInput::kArchive:
      return report(Msg::kSkipArchiveItself, dos);
    case FoundInput::kSideFile:
      return report(Msg::kSkipSideFile, dos);
    case FoundInput::kNoName:
      return fail(Msg::kNameNotStorable, dos, f.why);
    case FoundInput::kNamed:
      break;
  }
  HostStat& st = f.st;
  if (st.is_symlink && depth == 0 && o_.recurse) {
    // A folder link the user named to recurse into is the start they
    // chose: followed. Anywhere else a link is stored as the link it is.
    HostStat target;
    std::string real = host_stat(host_, f.host, &target) && target.is_dir ? host_.realpath(f.host.c_str()) : "";
    if (!real.empty()) return add_dir(dos, real, f.name, depth);
  }
  if (st.is_dir) return add_dir(dos, f.host, f.name, depth);
  // Holds nothing to keep and cannot be made again: passed over, no loss.
  if (st.is_socket) return report(Msg::kSocketSkipped, dos);
  if (!st.is_regular && !st.is_symlink && !st.is_fifo) return fail(Msg::kNotRegular, dos);
  take_folders_on_path(dos);
  take(dos, f.host, Keys{f.path, f.key, f.hash}, false, st.is_regular ? st.size : 0, 0, 0);
}

namespace {

bool ends_in_separator(std::string_view path) {
  if (path.empty()) return false;
  char last = path.back();
  return (last == '\\' || last == '/') && sjis_class_at(path.data(), path.size() - 1) == SJIS_SINGLE;
}

// The folder part of a DOS path, without its last separator ("C:\A\B" of
// "C:\A\B\F.TXT"; "C:" of "C:F.TXT"; empty of "F.TXT").
std::string_view folder_part_view(std::string_view dos) {
  const size_t drive = dos.size() >= 2 && dos[1] == ':' ? 2 : 0;
  std::string_view folder = dos.substr(0, drive + dos_last_component_start(dos.substr(drive)));
  while (folder.size() > drive && ends_in_separator(folder)) folder.remove_suffix(1);
  return folder;
}

std::string folder_part(const std::string& dos) { return std::string(folder_part_view(dos)); }

}  // namespace

void InputCollector::take_folders_on_path(const std::string& dos) {
  if (!o_.store_dirs) return;
  // Lists name the files of a folder one after another.
  if (folder_part_view(dos) == path_folder_) return;
  std::string folder = folder_part(dos);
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
  const std::string key = name_key(path);
  take(dos, host, Keys{path, key, name_hash(key)}, folder, size_hint, mtime, st_mode);
}

void InputCollector::take(const std::string& dos, const std::string& host, const Keys& k, bool folder,
                          uint64_t size_hint, int64_t mtime, uint32_t st_mode) {
  const std::string& path = k.path;
  const std::string& key = k.key;
  const uint64_t h = k.hash;
  bool same_file = false, taken = false;
  std::string exact;   // made when an input of the same key needs it
  by_key_.find(h, [&](uint32_t i) {
    StoredName other;
    std::string why;
    make_stored_name(inputs_.dos(i), o_.store_dirs, &other, &why);
    const std::string other_path = other.path();
    if (name_key(other_path) != key) return false;
    if (inputs_.host(i) == host) return same_file = true;
    if (exact.empty()) exact = exact_key(path);
    if (exact_key(other_path) == exact) taken = true;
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
    add_known(prefix + dn, child_host, depth + 1);
  }
}


bool read_response(Host& host, const std::string& dos, const std::function<void(const std::string&)>& take,
                   const std::function<void()>& before_report) {
  return read_lines(
      host, dos, [&](std::string&& line, bool convert) { take(convert ? typed_to_cp932(line) : line); },
      before_report);
}
