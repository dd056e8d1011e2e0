#include "archiver/add/input_collector.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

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

std::string folder_of(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? std::string(".") : host_path.substr(0, slash);
}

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

// Paths given in order are looked at on other threads in batches, and
// placed here, batch after batch, in that order. A batch not yet taken
// by another thread when its turn comes is looked at here.
class InputCollector::LookAhead {
 public:
  LookAhead(InputCollector& c, int threads) : c_(c), max_in_flight_(2 * static_cast<size_t>(threads) + 2) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~LookAhead() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void add(const std::string& dos, bool convert) {
    if (!filling_) filling_ = spare();
    FoundInput& f = filling_->items[filling_->n++];
    // Copied into the room the slot had: a string made on one thread and
    // freed on another queues both on the first one's heap.
    f.dos.assign(dos);
    f.convert = convert;
    if (filling_->n == kBatch) submit();
  }

  void flush() {
    if (filling_ && filling_->n > 0) submit();
    while (!order_.empty()) place_first();
  }

 private:
  static constexpr size_t kBatch = 256;
  struct Batch {
    std::vector<FoundInput> items = std::vector<FoundInput>(kBatch);
    size_t n = 0;
    bool done = false;
  };

  Batch* spare() {
    if (spare_.empty()) {
      all_.push_back(std::make_unique<Batch>());
      return all_.back().get();
    }
    Batch* b = spare_.back();
    spare_.pop_back();
    return b;
  }

  static void look_all(Batch* b, InputLooker& looker) {
    for (size_t i = 0; i < b->n; ++i) looker.look(&b->items[i], false);
  }

  void submit() {
    Batch* b = filling_;
    filling_ = nullptr;
    b->done = false;
    order_.push_back(b);
    {
      std::lock_guard<std::mutex> lock(mu_);
      todo_.push_back(b);
    }
    work_cv_.notify_one();
    while (order_.size() > max_in_flight_) place_first();
  }

  void place_first() {
    Batch* b = order_.front();
    {
      std::unique_lock<std::mutex> lock(mu_);
      while (!b->done) {
        if (todo_.empty()) {
          done_cv_.wait(lock);
          continue;
        }
        Batch* t = todo_.front();
        todo_.pop_front();
        lock.unlock();
        look_all(t, c_.looker_);
        lock.lock();
        t->done = true;
      }
    }
    order_.pop_front();
    for (size_t i = 0; i < b->n; ++i) c_.place(b->items[i], 0);
    b->n = 0;
    spare_.push_back(b);
  }

  void work() {
    InputLooker looker(c_.host_, c_.o_, c_.archive_host_);
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      work_cv_.wait(lock, [&] { return stop_ || !todo_.empty(); });
      if (stop_) return;
      Batch* b = todo_.front();
      todo_.pop_front();
      lock.unlock();
      look_all(b, looker);
      lock.lock();
      b->done = true;
      done_cv_.notify_one();
    }
  }

  InputCollector& c_;
  const size_t max_in_flight_;
  // This thread's alone.
  Batch* filling_ = nullptr;
  std::deque<Batch*> order_;   // submitted, in order
  std::vector<Batch*> spare_;
  std::vector<std::unique_ptr<Batch>> all_;
  // Shared, under mu_.
  std::mutex mu_;
  std::condition_variable work_cv_, done_cv_;
  std::deque<Batch*> todo_;   // submitted, not yet taken by a thread
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

InputCollector::InputCollector(Host& host, const LhaSwitches& o, const std::string& archive_host)
    : host_(host), o_(o), archive_host_(archive_host), looker_(host, o, archive_host_) {}

InputCollector::~InputCollector() = default;

void InputCollector::look_ahead(int threads) {
  if (threads > 0 && !ahead_) ahead_ = std::make_unique<LookAhead>(*this, threads);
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
