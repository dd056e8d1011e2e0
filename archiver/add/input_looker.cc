#include "archiver/add/input_looker.h"

#include <string_view>

#include "archiver/add/input_store.h"
#include "common/cp932.h"
#include "common/dos_path.h"
#include "common/sjis.h"
#include "lzh/archive_lock.h"
#include "platform/dosview/drives.h"

namespace {

std::string folder_of(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? std::string(".") : host_path.substr(0, slash);
}

}  // namespace

void InputLooker::look(FoundInput* f, bool known_host) {
  f->verdict = FoundInput::kUnlooked;
  if (f->convert) {
    f->dos.assign(typed_to_cp932(f->dos));
    f->convert = false;
  }
  // Refused by the placing, before any look.
  if (f->dos.find('\0') != std::string::npos || f->dos.size() > InputStore::kMaxPath) return;
  f->verdict = FoundInput::kMissing;
  if (known_host) {
    if (!host_lstat(host_, f->host, &f->st)) return;
  } else if (!resolve_in_last_folder(f->dos, &f->host, &f->st)) {
    if (!dos_to_host(f->dos, &f->host) || !host_lstat(host_, f->host, &f->st)) return;
  }
  f->verdict = FoundInput::kArchive;
  if (f->host == archive_host_) return;
  if (!known_host && host_bytes_.holds(f->dos)) f->dos = with_host_forms(f->dos, f->host);
  // Another run's lock or a killed run's new archive beside this archive.
  f->verdict = FoundInput::kSideFile;
  if (ArchiveLock::is_side_file(f->host) && folder_of(f->host) == folder_of(archive_host_)) return;
  f->why.clear();
  if (!make_stored_name(f->dos, o_.store_dirs, &f->name, &f->why)) {
    f->verdict = FoundInput::kNoName;
    return;
  }
  f->verdict = FoundInput::kNamed;
  // The keys the taking compares by, made here rather than in line.
  f->path.assign(f->name.dir);
  if (!f->name.dir.empty()) f->path += '\\';
  f->path += f->name.name;
  f->key.assign(name_key(f->path));
  f->hash = name_hash(f->key);
}

// Lists name the files of one folder after another: the folder is
// resolved once, and a file whose name converts exactly is found there
// with a single lstat (the first match a full resolution would make too).
// False when the full resolution must decide.
bool InputLooker::resolve_in_last_folder(const std::string& dos, std::string* host, HostStat* st) {
  // The folder part and the last name, as split_path cuts them.
  const std::string_view path(dos);
  const size_t drive = starts_with_drive(path) ? 2 : 0;
  const std::string_view rest = path.substr(drive);
  size_t name_start = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (sjis_char_len(rest, i) == 2) {
      ++i;
    } else if (rest[i] == '\\' || rest[i] == '/') {
      name_start = i + 1;
    }
  }
  const std::string_view name = rest.substr(name_start);
  if (name_start == 0 || name.empty() || name == "." || name == "..") return false;
  std::string_view dir = path.substr(0, drive + name_start);
  if (dir.size() > drive + 1) dir.remove_suffix(1);
  if (dir != folder_dos_) {
    folder_dos_.assign(dir.data(), dir.size());
    folder_ok_ = dos_to_host(folder_dos_, &folder_host_);
    folder_.reset(folder_ok_ ? new HostFolder(host_, folder_host_) : nullptr);
  }
  if (!folder_ok_ || !cp932_to_utf8(name, &utf8_)) return false;
  host->assign(folder_host_);
  if (folder_host_ != "/") *host += '/';
  *host += utf8_;
  // The folder is walked to once; each name in it is one look-up.
  return folder_->lstat(utf8_, st);
}
