// "a": add or replace files. The new archive is built beside the old one:
// old members that are not replaced are copied unchanged, replaced ones keep
// their place, new ones follow in the order given. Everything that can be
// taken is taken: a file that cannot be (missing, unreadable, a link that may
// not be followed, changed type, a name that cannot be stored, a folder that
// cannot be read) is named and left out, an old member of its name stays as
// it was, and the run ends with exit code 1. An old archive that cannot be
// read whole is never updated.
#include <memory>
#include <string>
#include <vector>

#include "archiver/add_inputs.h"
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
#include "platform/snapshot_input.h"

namespace {

constexpr size_t kResponseLineMax = 4096;
constexpr int kMaxDepth = 64;
constexpr const char* kStoredMethod = "-lh0-";

// Components joined by '\', case kept.
std::string exact_key(const std::string& stored_path) {
  std::string k;
  for (const std::string& c : split_dos_path(stored_path)) k += (k.empty() ? "" : "\\") + c;
  return k;
}

class Collector {
 public:
  Collector(const Options& o, const std::string& archive_host) : o_(o), archive_host_(archive_host) {}

  void add(const std::string& dos, const std::string* known_host, int depth) {
    std::string host;
    HostStat st;
    if (known_host) {
      host = *known_host;
      if (!host_lstat(host, &st)) return fail(Msg::kFileMissing, dos);
    } else if (!resolve_in_last_folder(dos, &host, &st)) {
      if (!dos_to_host(dos, &host)) return fail(Msg::kFileMissing, dos);
      if (!host_lstat(host, &st)) return fail(Msg::kFileMissing, dos);
    }
    if (host == archive_host_) return report(Msg::kSkipArchiveItself, dos);
    StoredName name;
    std::string why;
    if (!make_stored_name(dos, o_.store_dirs, &name, &why)) return fail(Msg::kNameNotStorable, dos, why);
    if (st.is_symlink) {
      // What a link stands for is decided when it is opened; here only
      // whether it is a folder.
      HostStat target;
      if (!host_stat(host, &target)) return fail(Msg::kFileMissing, dos);
      if (target.is_dir) {
        // A linked folder met while recursing is not entered: no loops, and
        // nothing from outside the tree.
        if (depth > 0) return report(Msg::kLinkNotFollowed, dos);
        return add_dir(dos, host, name, depth);
      }
      st = target;
    }
    if (st.is_dir) return add_dir(dos, host, name, depth);
    if (!st.is_regular) return fail(Msg::kNotRegular, dos);
    InputRecord meta;
    meta.size_hint = st.size;
    take(dos, host, name, meta);
  }

  InputStore& inputs() { return inputs_; }
  int failures() const { return failures_; }

 private:
  void fail(Msg m, const std::string& name, const std::string& detail = {}) {
    report(m, name, detail);
    ++failures_;
  }

  // Records an input unless its stored name is already taken. The same
  // file spelt in another case is the same member, as on DOS; names that
  // differ only in case are different host files, and both are kept; the
  // very same stored name for another file would lose one of them.
  void take(const std::string& dos, const std::string& host, const StoredName& name, const InputRecord& meta) {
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
      if (!meta.is_dir) fail(Msg::kDuplicateName, dos, path);
      return;
    }
    by_key_.add(h, inputs_.add(dos, host, meta));
  }

  // Lists name the files of one folder after another: the folder is
  // resolved once, and a file whose name converts exactly is found there
  // with a single lstat (the first match a full resolution would make too).
  // False when the full resolution must decide.
  bool resolve_in_last_folder(const std::string& dos, std::string* host, HostStat* st) {
    PathParts pp = split_path(dos);
    std::string name = pp.name + pp.ext;
    if (pp.dir.empty() || name.empty() || name == "." || name == "..") return false;
    std::string dir = pp.drive + pp.dir;
    if (dir.size() > pp.drive.size() + 1) dir.pop_back();
    if (dir != folder_dos_) {
      folder_dos_ = dir;
      folder_ok_ = dos_to_host(dir, &folder_host_);
    }
    std::string utf8;
    if (!folder_ok_ || !cp932_to_utf8(name, &utf8)) return false;
    *host = folder_host_ + (folder_host_ == "/" ? "" : "/") + utf8;
    return host_lstat(*host, st);
  }

  void add_dir(const std::string& dos, const std::string& host, const StoredName& name, int depth) {
    if (!o_.store_dirs && !o_.recurse) return fail(Msg::kDirNeedsX, dos);
    std::unique_ptr<SnapshotInput> d;
    SnapshotOpen how = SnapshotInput::open(host, &d);
    if (how == SnapshotOpen::kLinkRefused) return fail(Msg::kLinkRefused, dos);
    if (!d) return fail(Msg::kDirUnreadable, dos);
    if (!d->info().is_dir) return fail(Msg::kChangedType, dos);
    if (o_.store_dirs) {
      InputRecord meta;
      meta.is_dir = true;
      meta.mtime = d->info().mtime;
      meta.st_mode = d->info().st_mode;
      take(dos, host, name, meta);
    }
    if (!o_.recurse) return;
    if (depth >= kMaxDepth) return fail(Msg::kDirUnreadable, dos);
    std::vector<std::string> names;
    if (!d->list(&names)) return fail(Msg::kDirUnreadable, dos);
    d.reset();
    std::vector<std::string> dos_names = folder_dos_names(host, names);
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

  const Options& o_;
  std::string archive_host_;
  InputStore inputs_;
  HashIndex by_key_;   // input numbers by the hash of their name key
  std::string folder_dos_, folder_host_;   // the folder resolved last
  bool folder_ok_ = false;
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

struct OldMember {
  uint64_t from = 0, to = 0;
  uint32_t path = 0;   // into OldArchive::paths
};

struct OldArchive {
  std::unique_ptr<ArchiveReader> reader;
  std::vector<OldMember> members;
  std::vector<std::string> paths;
};

// Reads the whole old archive. False (with the reason named) when any part
// of it cannot be read: updating it would drop what follows.
bool scan_old(const std::string& dos, const std::string& host, OldArchive* old) {
  old->reader = ArchiveReader::open(host);
  if (!old->reader) {
    report(Msg::kArchiveUnreadable, dos);
    return false;
  }
  ArchiveReader& r = *old->reader;
  for (;;) {
    MemberHeader h;
    std::string why;
    HeaderStatus st = r.next(&h, &why);
    if (st == HeaderStatus::kEnd) break;
    if (st != HeaderStatus::kOk) {
      report(Msg::kArchiveBroken, dos, why.empty() ? "read error" : why);
      return false;
    }
    if (r.data_end() > r.file_size()) {
      report(Msg::kArchiveBroken, dos, "the last member's data is cut short");
      return false;
    }
    old->members.push_back({r.member_start(), r.data_end(), static_cast<uint32_t>(old->paths.size())});
    old->paths.push_back(h.path);
  }
  if (!r.saw_end_mark()) {
    report(Msg::kNoEndMark, dos);
    return false;
  }
  if (r.bytes_after_end() > 0) report(Msg::kJunkDropped, dos, std::to_string(r.bytes_after_end()));
  return true;
}

// The member order: old members in place (replaced where a new input has
// the same name), then the new inputs.
struct Item {
  int64_t old = -1;
  int64_t input = -1;
};

// A member is replaced by the input of exactly its name, else by one whose
// name differs only in case (as DOS matches names).
std::vector<Item> plan_items(const OldArchive& old, const InputStore& inputs, bool store_dirs) {
  HashIndex exact, ci;
  auto input_path = [&](size_t i) {
    StoredName n;
    std::string why;
    make_stored_name(inputs.dos(i), store_dirs, &n, &why);
    return n.path();
  };
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string p = input_path(i);
    exact.add(name_hash(exact_key(p)), static_cast<uint32_t>(i));
    ci.add(name_hash(name_key(p)), static_cast<uint32_t>(i));
  }
  std::vector<bool> used(inputs.size(), false);
  std::vector<int64_t> replaced_by(old.members.size(), -1);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t m = 0; m < old.members.size(); ++m) {
      if (replaced_by[m] >= 0) continue;
      const std::string& op = old.paths[old.members[m].path];
      std::string key = pass == 0 ? exact_key(op) : name_key(op);
      int64_t best = -1;
      (pass == 0 ? exact : ci).find(name_hash(key), [&](uint32_t i) {
        if (used[i]) return false;
        std::string p = input_path(i);
        if ((pass == 0 ? exact_key(p) : name_key(p)) != key) return false;
        if (best < 0 || i < best) best = i;
        return false;
      });
      if (best < 0) continue;
      used[best] = true;
      replaced_by[m] = best;
    }
  }
  std::vector<Item> items;
  items.reserve(old.members.size() + inputs.size());
  for (size_t m = 0; m < old.members.size(); ++m) items.push_back({static_cast<int64_t>(m), replaced_by[m]});
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!used[i]) items.push_back({-1, static_cast<int64_t>(i)});
  }
  return items;
}

// The files to read, in member order.
class InputTasks : public TaskList {
 public:
  InputTasks(const InputStore& in, const Method* method) : in_(in), method_(method) {}
  void push(uint32_t input) { order_.push_back(input); }
  size_t count() const override { return order_.size(); }
  CompressTask task(size_t i) const override {
    return {std::string(in_.host(order_[i])), method_, in_.rec(order_[i]).size_hint};
  }
  uint64_t size_hint(size_t i) const override { return in_.rec(order_[i]).size_hint; }

 private:
  const InputStore& in_;
  const Method* method_;
  std::vector<uint32_t> order_;
};

// The message for a file that could not be read when its turn came.
Msg failure_message(const CompressResult& r) {
  switch (r.outcome) {
    case CompressResult::kIsDirectory: return Msg::kChangedType;
    case CompressResult::kReadError: return Msg::kFileReadError;
    default: break;
  }
  switch (r.open_status) {
    case SnapshotOpen::kMissing: return Msg::kFileMissing;
    case SnapshotOpen::kLinkRefused: return Msg::kLinkRefused;
    case SnapshotOpen::kNotRegular: return Msg::kChangedType;
    default: return Msg::kFileUnreadable;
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

  const Method* method = o.store_only ? nullptr : find_method(o.method);
  if (!o.store_only && !method) {
    report(Msg::kMemberMethod, o.archive, o.method);
    return kExitFailed;
  }

  OldArchive old;
  if (exists && !scan_old(o.archive, archive_host, &old)) {
    report(Msg::kArchiveUnchanged, o.archive);
    return kExitFailed;
  }

  Collector c(o, archive_host);
  for (const std::string& p : paths) c.add(p, nullptr, 0);
  std::vector<std::string>().swap(paths);
  InputStore& inputs = c.inputs();
  int left_out = c.failures();
  int changed = 0;   // stored, but not as one consistent state

  auto finish_left_out = [&]() {
    if (left_out > 0) report(Msg::kFilesLeftOut, o.archive, std::to_string(left_out));
    return left_out + changed > 0 ? kExitSomeFailed : kExitOk;
  };
  if (inputs.size() == 0) {
    if (left_out > 0) {
      report(exists ? Msg::kArchiveUnchanged : Msg::kNothingTaken, o.archive);
    } else if (!exists) {
      report(Msg::kNothingToAdd, o.archive);
    }
    return finish_left_out();
  }

  std::vector<Item> items = plan_items(old, inputs, o.store_dirs);
  InputTasks tasks(inputs, method);
  for (const Item& it : items) {
    if (it.input >= 0 && !inputs.rec(it.input).is_dir) tasks.push(static_cast<uint32_t>(it.input));
  }

  std::string archive_dir = host_dir_of(archive_host);
  std::unique_ptr<ArchiveWriter> w = ArchiveWriter::create(archive_host);
  if (!w) {
    report(Msg::kArchiveNotWritten, o.archive, "cannot create a file beside it");
    return kExitFailed;
  }
  if (exists) w->keep_mode(ast.mode);
  ParallelCompressor pc(tasks, compressor_threads(), archive_dir);
  Progress progress(!o.no_progress);
  size_t taken = 0;   // inputs stored in the new archive

  auto member_info = [&](size_t input, int64_t mtime, uint32_t st_mode) {
    return member_info_for(inputs.dos(input), inputs.host(input), o.store_dirs, mtime, st_mode);
  };
  // An input left out keeps the old member it would have replaced.
  auto leave_out = [&](const Item& it, Msg m, const std::string& detail = {}) {
    report(m, inputs.dos(it.input), detail);
    ++left_out;
    if (it.old >= 0) w->copy_member(old.reader->file(), old.members[it.old].from, old.members[it.old].to);
  };

  for (const Item& it : items) {
    if (w->failed()) break;
    if (it.input < 0) {
      w->copy_member(old.reader->file(), old.members[it.old].from, old.members[it.old].to);
      continue;
    }
    const InputRecord& rec = inputs.rec(it.input);
    if (rec.is_dir) {
      MemberInfo mi = member_info(it.input, rec.mtime, rec.st_mode);
      if (w->add_directory(mi)) {
        ++taken;
        progress.member(mi.name.path(), 0, 0, "-lhd-");
      }
      continue;
    }
    CompressResult r = pc.take_next();
    if (r.outcome == CompressResult::kScratchError) {
      report(Msg::kArchiveNotWritten, o.archive, "no room for a scratch file");
      if (exists) report(Msg::kArchiveUnchanged, o.archive);
      return kExitFailed;
    }
    if (r.outcome != CompressResult::kCompressed && r.outcome != CompressResult::kStored) {
      leave_out(it, failure_message(r));
      continue;
    }
    MemberInfo mi = member_info(it.input, r.info.mtime, r.info.st_mode);
    const char* how = r.outcome == CompressResult::kCompressed ? o.method : kStoredMethod;
    AddOutcome added = w->add_compressed(mi, how, r.codec, *r.data);
    if (added == AddOutcome::kTooLarge) {
      leave_out(it, Msg::kTooLarge);
      continue;
    }
    if (added != AddOutcome::kOk) break;
    ++taken;
    progress.member(mi.name.path(), r.codec.in_bytes, r.data->size(), how);
    if (r.changed) {
      // Stored as it was up to its size at open, like tar; the run still
      // says it is not a clean copy.
      report(Msg::kFileChangedStored, inputs.dos(it.input), std::to_string(r.codec.in_bytes));
      ++changed;
    }
  }

  if (w->failed()) {
    report(Msg::kArchiveNotWritten, o.archive, "write error");
    if (exists) report(Msg::kArchiveUnchanged, o.archive);
    return kExitFailed;
  }
  if (taken == 0) {
    // Nothing new: the old archive stays exactly as it was, and no empty
    // archive is made.
    report(exists ? Msg::kArchiveUnchanged : Msg::kNothingTaken, o.archive);
    return finish_left_out();
  }
  if (!w->finish()) {
    report(Msg::kArchiveNotWritten, o.archive, "write error");
    if (exists) report(Msg::kArchiveUnchanged, o.archive);
    return kExitFailed;
  }
  return finish_left_out();
}
