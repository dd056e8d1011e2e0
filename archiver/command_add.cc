// "a": add or replace files. The new archive is built beside the old one:
// old members that are not replaced are copied unchanged, replaced ones keep
// their place, new ones follow in the order given. The archive is all or
// nothing: every file that cannot be added is named in a message, and then
// no archive is written (an existing one stays exactly as it was).
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "archiver/archive_lock.h"
#include "archiver/archive_reader.h"
#include "archiver/archive_writer.h"
#include "archiver/commands.h"
#include "archiver/member_data.h"
#include "archiver/member_name.h"
#include "archiver/messages.h"
#include "archiver/parallel_compress.h"
#include "archiver/progress.h"
#include "common/cp932.h"
#include "common/sjis.h"
#include "platform/binary_file.h"
#include "platform/drives.h"
#include "platform/files.h"

namespace {

constexpr size_t kResponseLineMax = 4096;
constexpr int kMaxDepth = 64;

struct Input {
  std::string dos;      // as given (or built while recursing)
  std::string host;
  StoredName name;
  HostStat st;
  bool is_dir = false;
};

// Components joined by '\', case kept.
std::string exact_key(const std::string& stored_path) {
  std::string k;
  for (const std::string& c : split_dos_path(stored_path)) k += (k.empty() ? "" : "\\") + c;
  return k;
}

struct OldMember {
  std::string key, path;
  uint64_t from = 0, to = 0;
};

class Collector {
 public:
  Collector(const Options& o, const std::string& archive_host) : o_(o), archive_host_(archive_host) {}

  void add(const std::string& dos, const std::string* known_host, int depth) {
    std::string host;
    if (known_host) {
      host = *known_host;
    } else if (!dos_to_host(dos, &host)) {
      fail(Msg::kFileMissing, dos);
      return;
    }
    Input in;
    in.dos = dos;
    in.host = host;
    if (!host_stat(host, &in.st)) {
      fail(Msg::kFileMissing, dos);
      return;
    }
    if (host == archive_host_) {
      report(Msg::kSkipArchiveItself, dos);
      return;
    }
    std::string why;
    if (!make_stored_name(dos, o_.store_dirs, &in.name, &why)) {
      fail(Msg::kNameNotStorable, dos, why);
      return;
    }
    if (in.st.is_dir) {
      add_dir(std::move(in), depth);
      return;
    }
    if (!in.st.is_regular || !BinaryReader::open(host)) {
      fail(Msg::kFileUnreadable, dos);
      return;
    }
    // Names that differ only in case are different host files; both are
    // kept. The very same stored name twice would lose one of them.
    // The same file spelt in another case is the same member, as on DOS.
    std::string spelt = host + '\0' + name_key(in.name.path());
    if (!spellings_.insert(spelt).second) return;
    std::string exact = exact_key(in.name.path());
    auto it = names_.find(exact);
    if (it != names_.end()) {
      // The same file named twice is stored once; another file of that
      // stored name would be lost.
      if (it->second != host) fail(Msg::kDuplicateName, dos, in.name.path());
      return;
    }
    names_[exact] = host;
    inputs_.push_back(std::move(in));
  }

  std::vector<Input>& inputs() { return inputs_; }
  int failures() const { return failures_; }

 private:
  void fail(Msg m, const std::string& name, const std::string& detail = {}) {
    report(m, name, detail);
    ++failures_;
  }

  void add_dir(Input in, int depth) {
    if (!o_.store_dirs && !o_.recurse) {
      fail(Msg::kDirNeedsX, in.dos);
      return;
    }
    if (o_.store_dirs) {
      std::string exact = exact_key(in.name.path());
      if (!names_.count(exact)) {
        names_[exact] = in.host;
        in.is_dir = true;
        inputs_.push_back(in);
      }
    }
    if (!o_.recurse) return;
    if (depth >= kMaxDepth) {
      fail(Msg::kDirUnreadable, in.dos);
      return;
    }
    std::vector<std::string> names;
    if (!host_list_dir(in.host, &names)) {
      fail(Msg::kDirUnreadable, in.dos);
      return;
    }
    std::string prefix = in.dos;
    if (!prefix.empty()) {
      char last = prefix.back();
      bool sep = (last == '\\' || last == '/' || last == ':') &&
                 sjis_class_at(prefix.c_str(), prefix.size() - 1) == SJIS_SINGLE;
      if (!sep) prefix += '\\';
    }
    for (const std::string& n : names) {
      std::string dos_name;
      if (!host_name_to_dos(n, &dos_name)) dos_name = n;
      std::string child_host = in.host + (in.host == "/" ? "" : "/") + n;
      HostStat lst;
      if (host_lstat(child_host, &lst) && lst.is_symlink) {
        HostStat target;
        if (host_stat(child_host, &target) && target.is_dir) {
          report(Msg::kLinkNotFollowed, prefix + dos_name);
          continue;
        }
      }
      add(prefix + dos_name, &child_host, depth + 1);
    }
  }

  const Options& o_;
  std::string archive_host_;
  std::vector<Input> inputs_;
  std::map<std::string, std::string> names_;  // stored name -> host path
  std::set<std::string> spellings_;           // host path + name key
  int failures_ = 0;
};

// Reads one response file: one path per line, blank lines skipped.
bool read_response(const std::string& dos, std::vector<std::string>* lines) {
  std::unique_ptr<InputFile> f = InputFile::open(dos.c_str());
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
    if (!line.empty()) lines->push_back(typed_to_cp932(line));
    line.clear();
    if (!got) break;
  }
  if (f->error()) {
    report(Msg::kResponseReadError, dos);
    return false;
  }
  return true;
}

std::string host_dir_of(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

uint8_t dos_attr(const HostStat& st) {
  uint8_t a = kAttrArchive;
  if ((st.mode & 0200) == 0) a |= kAttrReadOnly;
  return a;
}

bool scan_old(const std::string& dos, const std::string& host, std::vector<OldMember>* olds) {
  std::unique_ptr<ArchiveReader> r = ArchiveReader::open(host);
  if (!r) {
    report(Msg::kArchiveUnreadable, dos);
    return false;
  }
  for (;;) {
    MemberHeader h;
    std::string why;
    HeaderStatus st = r->next(&h, &why);
    if (st == HeaderStatus::kEnd) return true;
    if (st != HeaderStatus::kOk) {
      report(Msg::kArchiveBroken, dos, why.empty() ? "read error" : why);
      return false;
    }
    if (r->data_end() > r->file_size()) {
      report(Msg::kArchiveBroken, dos, "the last member's data is cut short");
      return false;
    }
    olds->push_back({name_key(h.path), h.path, r->member_start(), r->data_end()});
  }
}

}  // namespace

int command_add(const Options& o) {
  std::string archive_host;
  if (!dos_to_host(o.archive, &archive_host)) {
    report(Msg::kArchiveNotWritten, o.archive, "no such drive or directory");
    return kExitFailed;
  }
  HostStat ast;
  bool exists = host_stat(archive_host, &ast);
  if (exists && ast.is_dir) {
    report(Msg::kArchiveNotWritten, o.archive, "it is a directory");
    return kExitFailed;
  }

  std::vector<std::string> paths;
  for (const std::string& rf : o.response_files) {
    if (!read_response(rf, &paths)) {
      if (exists) report(Msg::kArchiveUnchanged, o.archive);
      return kExitFailed;
    }
  }
  paths.insert(paths.end(), o.names.begin(), o.names.end());

  Collector c(o, archive_host);
  for (const std::string& p : paths) c.add(p, nullptr, 0);
  std::vector<Input>& inputs = c.inputs();

  // One writer at a time from before the old archive is read until the new one is in place.
  std::string lock_why;
  std::unique_ptr<ArchiveLock> lock = ArchiveLock::acquire(archive_host, o.archive, &lock_why);
  if (!lock) {
    report(Msg::kArchiveNotWritten, o.archive, lock_why);
    return kExitFailed;
  }
  exists = host_stat(archive_host, &ast);
  std::vector<OldMember> olds;
  std::unique_ptr<ArchiveReader> old_reader;
  if (exists) {
    if (!scan_old(o.archive, archive_host, &olds)) {
      report(Msg::kArchiveUnchanged, o.archive);
      return kExitFailed;
    }
    old_reader = ArchiveReader::open(archive_host);
    if (!old_reader) {
      report(Msg::kArchiveUnreadable, o.archive);
      return kExitFailed;
    }
  }

  // Every file that cannot be added is named; then nothing is written.
  if (c.failures() > 0) {
    report(Msg::kFilesFailed, o.archive, std::to_string(c.failures()));
    if (exists) report(Msg::kArchiveUnchanged, o.archive);
    return kExitSomeFailed;
  }
  if (inputs.empty()) {
    if (!exists) report(Msg::kNothingToAdd, o.archive);
    return kExitOk;
  }

  // The member order: old members in place (replaced where a new file has
  // the same name), then the new files.
  struct Item {
    int old = -1;
    int input = -1;
    int task = -1;
  };
  std::vector<Item> items;
  // A member is replaced by the file of exactly its name, else by one whose
  // name differs only in case (as DOS matches names).
  std::vector<bool> used(inputs.size(), false);
  std::vector<int> replaced_by(olds.size(), -1);
  std::map<std::string, std::vector<size_t>> by_exact, by_key;
  for (size_t i = 0; i < inputs.size(); ++i) {
    by_exact[exact_key(inputs[i].name.path())].push_back(i);
    by_key[name_key(inputs[i].name.path())].push_back(i);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < olds.size(); ++i) {
      if (replaced_by[i] >= 0) continue;
      auto& index = pass == 0 ? by_exact : by_key;
      auto it = index.find(pass == 0 ? exact_key(olds[i].path) : olds[i].key);
      if (it == index.end()) continue;
      for (size_t in : it->second) {
        if (used[in]) continue;
        used[in] = true;
        replaced_by[i] = static_cast<int>(in);
        break;
      }
    }
  }
  for (size_t i = 0; i < olds.size(); ++i) items.push_back({static_cast<int>(i), replaced_by[i], -1});
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!used[i]) items.push_back({-1, static_cast<int>(i), -1});
  }

  std::vector<CompressTask> tasks;
  const Method* method = o.store_only ? nullptr : find_method(o.method);
  if (!o.store_only && !method) {
    report(Msg::kMemberMethod, o.archive, o.method);
    return kExitFailed;
  }
  for (Item& it : items) {
    if (it.input < 0) continue;
    const Input& in = inputs[it.input];
    if (in.is_dir || o.store_only || in.st.size == 0) continue;
    it.task = static_cast<int>(tasks.size());
    tasks.push_back({in.host, method, in.st.size});
  }

  std::string archive_dir = host_dir_of(archive_host);
  std::unique_ptr<ArchiveWriter> w = ArchiveWriter::create(archive_host);
  if (!w) {
    report(Msg::kArchiveNotWritten, o.archive, "cannot create a file beside it");
    return kExitFailed;
  }
  if (exists) w->keep_mode(ast.mode);
  ParallelCompressor pc(std::move(tasks), compressor_threads(), archive_dir);
  Progress progress(!o.no_progress);
  // A file that fails now (it vanished or became unreadable since it was
  // looked at) stops the run: the archive is all or nothing.
  bool file_failed = false;
  auto fail_file = [&](Msg m, const Input& in) {
    report(m, in.dos);
    file_failed = true;
  };
  auto store = [&](const Input& in, const MemberInfo& mi) {
    std::unique_ptr<BinaryReader> f = BinaryReader::open(in.host);
    if (!f) return fail_file(Msg::kFileUnreadable, in);
    FileSource src(*f);
    uint64_t size = 0;
    switch (w->add_stored(mi, src, in.st.size, &size)) {
      case AddOutcome::kOk: progress.member(mi.name.path(), size, size, "-lh0-"); break;
      case AddOutcome::kSourceError: fail_file(Msg::kFileReadError, in); break;
      case AddOutcome::kSourceChanged: fail_file(Msg::kFileChanged, in); break;
      case AddOutcome::kTooLarge: fail_file(Msg::kTooLarge, in); break;
      case AddOutcome::kWriteError: break;
    }
  };

  for (const Item& it : items) {
    if (w->failed() || file_failed) break;
    if (it.input < 0) {
      w->copy_member(old_reader->file(), olds[it.old].from, olds[it.old].to);
      continue;
    }
    const Input& in = inputs[it.input];
    MemberInfo mi;
    mi.name = in.name;
    mi.mtime = in.st.mtime;
    mi.attr = dos_attr(in.st);
    if (in.is_dir) {
      if (w->add_directory(mi)) progress.member(mi.name.path(), 0, 0, "-lhd-");
      continue;
    }
    if (it.task < 0) {
      store(in, mi);
      continue;
    }
    CompressResult r = pc.take_next();
    switch (r.outcome) {
      case CompressResult::kCompressed:
        switch (w->add_compressed(mi, o.method, r.codec, *r.data)) {
          case AddOutcome::kOk:
            progress.member(mi.name.path(), r.codec.in_bytes, r.data->size(), o.method);
            break;
          case AddOutcome::kTooLarge: fail_file(Msg::kTooLarge, in); break;
          default: break;
        }
        break;
      case CompressResult::kStore: store(in, mi); break;
      case CompressResult::kUnreadable: fail_file(Msg::kFileUnreadable, in); break;
      case CompressResult::kReadError: fail_file(Msg::kFileReadError, in); break;
      case CompressResult::kScratchError:
        report(Msg::kArchiveNotWritten, o.archive, "no room for a scratch file");
        if (exists) report(Msg::kArchiveUnchanged, o.archive);
        return kExitFailed;
    }
  }

  if (file_failed) {
    report(Msg::kFilesFailed, o.archive, "1");
    if (exists) report(Msg::kArchiveUnchanged, o.archive);
    return kExitSomeFailed;
  }
  if (w->failed() || !w->finish()) {
    report(Msg::kArchiveNotWritten, o.archive, "write error");
    if (exists) report(Msg::kArchiveUnchanged, o.archive);
    return kExitFailed;
  }
  return kExitOk;
}
