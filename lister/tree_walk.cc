/*
 * Walks the directories below a start path depth first and hands the entries that qualify to the
 * list writer. For each directory the names are read, filtered and sorted, then written in that
 * order, with a folder's contents following its own line. The walk shares a name pool, the path
 * shown and the components below the base; pool and path are cut back as each directory is left.
 * Trouble below the start is reported and counted while the walk goes on; only a start that cannot
 * be used makes it fail.
 */
#include "lister/tree_walk.h"

#include "common/dos_wildcard.h"
#include "platform/dosview/dos_stand_in.h"

namespace {

// ListItem keeps 32-bit offsets into the name pool; a name is shorter than this margin.
constexpr size_t kMaxPoolBytes = UINT32_MAX - 64 * 1024;

bool matches_all(const std::string& pattern) { return pattern == "*.*" || pattern == "*"; }

bool pattern_accepts(const std::string& pattern, std::string_view dos) {
  return matches_all(pattern) || dos_wildcard_match(pattern, dos);
}

}  // namespace

// Each level is allocated on its own, so the reference walk_dir() holds stays valid when a deeper
// directory makes levels_ grow. Directories of the same depth reuse one level in turn.
TreeWalk::Level& TreeWalk::level(size_t depth) {
  while (levels_.size() <= depth) levels_.push_back(std::make_unique<Level>());
  return *levels_[depth];
}

std::string TreeWalk::display_path(std::string_view name) const {
  std::string p = path_;
  p.append(name.data(), name.size());
  return p;
}

void TreeWalk::leave_out(const char* ident, const std::string& text, std::string_view path) {
  report_error(ident, text, path);
  writer_->count_left_out();
}

// A time outside the window is not final: with a saved state, an entry which that state does not
// hold as it is now is taken all the same. A time past before_end stays refused even then.
bool TreeWalk::dates_take(ScanDir& dir, const char* host, std::string_view dos, const EntryStat& st) {
  const DateWindow& d = settings_.dates;
  if (d.accepts(st.mtime)) return true;
  if (!settings_.state || (d.before_on && st.mtime > d.before_end)) return false;
  if (st.type != EntryType::kLink) return !settings_.state->holds(path_, dos, st, nullptr);
  // A link that cannot be read is taken, for the archiver to name it.
  if (!dir.read_link(host, &link_target_)) return true;
  return !settings_.state->holds(path_, dos, st, &link_target_);
}

bool TreeWalk::run(const StartSpec& start) {
  start_ = &start;
  if (start.prefix.find(kDirMark) != std::string::npos) {
    // Every line would read as a directory to the driver.
    report_error("NOTLISTED", "not listed, the start directory holds <DIR>", start.written);
    return false;
  }
  // Has to precede the walk, which asks for the exclusions of every directory by its components
  // below this base.
  exclusions_->bind(start.host_base);
  ScanDir base(host_);
  if (!base.open(start.host_base)) {
    report_error("NOTREAD", "cannot read directory (" + base.error_text() + ")", start.written);
    return false;
  }
  pool_.clear();
  // rel_ needs no reset, since the depth passed along with it says how many of its components
  // count.
  path_ = start.prefix;
  walk_dir(base, 0, false, start.pattern);
  return true;
}

bool TreeWalk::collect(ScanDir& dir, Level& lv, bool listed, const std::string& pattern) {
  const bool file_stat = settings_.dates.active() || settings_.sort.needs_stat() || settings_.readable ||
                         settings_.count_bytes;
  const bool descend_only = !listed;
  lv.items.clear();
  lv.pending.clear();
  lv.pending_names.clear();
  // Forms depend on every name of the directory, so they are found first.
  lv.host_names.clear();
  // The views point into lv.listing and share its index, as do the forms found from them, so the
  // listing must stay unchanged while they are in use.
  for (const ScanEntry& e : lv.listing.entries) lv.host_names.push_back(lv.listing.name_view(e));
  stand_in_folder_forms(lv.host_names, &lv.forms);
  for (uint32_t i = 0; i < lv.listing.entries.size(); ++i) {
    const ScanEntry& e = lv.listing.entries[i];
    if (descend_only && e.type != EntryType::kDir && e.type != EntryType::kUnknown) continue;
    const char* host = lv.listing.name(e);
    if (pool_.size() > kMaxPoolBytes) {
      leave_out("TOOMANY", "too many names to list at once in", path_);
      // Leaves the loop rather than the method, so files already waiting for their stat are still
      // completed.
      break;
    }
    ListItem item{};
    item.entry = i;
    // The name goes into the pool before it is known whether the entry is kept, because the
    // filters below work on the DOS form.
    item.dos_offset = static_cast<uint32_t>(pool_.size());
    if (lv.forms[i].empty()) pool_.append(lv.host_names[i].data(), lv.host_names[i].size());
    else pool_ += lv.forms[i];
    item.dos_length = static_cast<uint32_t>(pool_.size() - item.dos_offset);
    std::string_view dos = item.dos_name(pool_);

    EntryType type = e.type;
    EntryStat st{};
    if (type == EntryType::kUnknown) {
      if (!dir.stat_entry(host, false, &st)) continue;  // gone since the directory was read
      type = st.type;
      item.stated = true;
    }
    // Used only for the messages on sockets and devices, so that one outside the pattern or
    // excluded goes unmentioned.
    const bool shown = listed && pattern_accepts(pattern, dos) && !(!lv.excluded.empty() && is_excluded(lv.excluded, dos));
    if (type == EntryType::kFile || type == EntryType::kLink || type == EntryType::kFifo) {
      // A link is an entry of its own, whatever it points to (or nothing).
      item.kind = ItemKind::kFile;
    } else if (type == EntryType::kDir) {
      item.kind = ItemKind::kDir;
    } else {
      // The lister names these; the archiver never sees them in a run.
      if (shown && type == EntryType::kSocket) {
        report_warning("SOCKET", "not listed, a socket holds nothing to back up", display_path(dos));
      } else if (shown) {
        leave_out("NOTLISTED", "not listed, a device file", display_path(dos));
      }
      item.kind = ItemKind::kSkip;
    }
    bool keep = item.kind != ItemKind::kSkip && !(descend_only && item.kind != ItemKind::kDir);
    // Folders skip this test: with *.TXT, a folder SUB gets no line but may still have to be
    // entered. An exclusion, tested next, drops a folder together with its contents.
    if (keep && item.kind == ItemKind::kFile) keep = pattern_accepts(pattern, dos);
    if (keep && !lv.excluded.empty()) keep = !is_excluded(lv.excluded, dos);
    if (keep && item.kind == ItemKind::kFile && file_stat && !item.stated) {
      // Read in one batch below.
      lv.pending.push_back(static_cast<uint32_t>(lv.items.size()));
      lv.pending_names.push_back(host);
      lv.items.push_back(item);
      continue;
    }
    if (keep && item.kind != ItemKind::kFile && settings_.readable && listed && !item.stated) {
      if (!dir.stat_entry(host, false, &st)) {
        keep = false;  // gone since the directory was read
      } else {
        item.stated = true;
      }
    }
    if (keep && item.stated) {
      item.size = st.size;
      item.mtime = st.mtime;
    }
    // A file that gets here has been stated already, as an active date window sends the others to
    // the batch.
    if (keep && item.kind == ItemKind::kFile && settings_.dates.active()) keep = dates_take(dir, host, dos, st);
    if (!keep) {
      // The dropped name is still the last one in the pool, so cutting at its offset removes
      // nothing else.
      pool_.resize(item.dos_offset);
      continue;
    }
    lv.items.push_back(item);
  }
  if (!lv.pending.empty()) finish_pending(dir, lv);
  return true;
}

void TreeWalk::finish_pending(ScanDir& dir, Level& lv) {
  size_t n = lv.pending.size();
  lv.stats.resize(n);
  lv.stat_ok.resize(n);
  dir.stat_entries(lv.pending_names.data(), n, lv.stats.data(), lv.stat_ok.data());
  for (size_t k = 0; k < n; ++k) {
    ListItem& item = lv.items[lv.pending[k]];
    // Not ok: gone since the directory was read. A regular file again: it
    // may have been replaced by something else meanwhile.
    const EntryType t = lv.stats[k].type;
    bool keep = lv.stat_ok[k] && (t == EntryType::kFile || t == EntryType::kLink || t == EntryType::kFifo);
    if (keep) {
      item.stated = true;
      item.size = lv.stats[k].size;
      item.mtime = lv.stats[k].mtime;
      if (settings_.dates.active()) keep = dates_take(dir, lv.pending_names[k], item.dos_name(pool_), lv.stats[k]);
    }
    // Only marked here, since removing it at once would shift the positions still waiting in
    // lv.pending.
    if (!keep) item.kind = ItemKind::kSkip;
  }
  // Closes the gaps in order: if the first of A, SUB, B is gone, SUB moves to 0, B to 1, and the
  // size becomes 2.
  size_t w = 0;
  for (size_t r = 0; r < lv.items.size(); ++r) {
    if (lv.items[r].kind != ItemKind::kSkip) lv.items[w++] = lv.items[r];
  }
  lv.items.resize(w);
  lv.pending.clear();
  lv.pending_names.clear();
}

void TreeWalk::walk_dir(ScanDir& dir, size_t depth, bool inherited, const std::string& pattern) {
  Level& lv = level(depth);
  if (!dir.read_all(&lv.listing)) {
    leave_out("NOTREAD", "cannot read directory (" + dir.error_text() + ")", path_);
  }
  const DirPattern& dirs = start_->dirs;
  // Either an ancestor was listed with all below it, or the directory matches the start pattern
  // itself. Otherwise it is only passed through and just its folders are collected.
  const bool listed = inherited || dirs.matches(rel_, depth);
  if (!exclusions_->empty()) {
    exclusions_->patterns_in(rel_, depth, &lv.excluded);
  } else {
    // The level may still hold the patterns of a directory walked earlier at this depth.
    lv.excluded.clear();
  }
  size_t pool_mark = pool_.size();
  collect(dir, lv, listed, pattern);
  if (listed) {
    sort_items(&lv.items, pool_, settings_.sort);
  } else if (settings_.sort.on) {
    // Nothing of this directory is shown, but the order of its folders decides the order of what
    // is listed below them.
    sort_items_by_name(&lv.items, pool_);
  }

  for (const ListItem& item : lv.items) {
    // Taken anew for each item, because a descent appends to the pool and can move its storage.
    std::string_view dos = item.dos_name(pool_);
    if (item.kind == ItemKind::kFile) {
      writer_->file_line(path_, dos, item.size, item.mtime);
      continue;
    }
    bool shown = listed && pattern_accepts(pattern, dos);
    if (shown && !writer_->dir_line(path_, dos, item.mtime)) {
      continue;  // a name the list cannot carry: nothing below it can be carried either
    }
    if (item.kind == ItemKind::kDir) descend(dir, lv, item, depth, listed, pattern);
  }
  pool_.resize(pool_mark);
}

void TreeWalk::descend(ScanDir& dir, const Level& lv, const ListItem& item, size_t depth, bool listed,
                       const std::string& pattern) {
  const DirPattern& dirs = start_->dirs;
  std::string_view dos = item.dos_name(pool_);
  bool inherit = listed && settings_.recurse;
  const std::string* child_pattern = &pattern;
  static const std::string kAll = "*.*";
  // The folder becomes component number depth below the base, so levels[depth] applies. For
  // C:\USERS\*\DOCS, bob at depth 0 meets "*"; at depth 1 the levels are used up and DOCS is the
  // fixed pattern, so that folder is listed whole.
  if (depth < dirs.levels.size()) {
    if (!dos_wildcard_match(dirs.levels[depth], dos)) return;
  } else if (listed && start_->pattern_is_fixed && &pattern == &start_->pattern && dos_wildcard_match(pattern, dos)) {
    // The name without wildcards names a directory here: list it whole.
    inherit = true;
    child_pattern = &kAll;
  } else if (!dirs.recursive && !inherit) {
    return;
  }
  // Needed for folders that are entered without a line of their own, whose names the writer has
  // not checked.
  if (const char* why = name_problem(dos, true)) {
    leave_out("NOTLISTED", std::string("not listed, nor anything in it, ") + why, display_path(dos));
    return;
  }
  if (depth + 1 > kMaxWalkDepth) {
    leave_out("TOODEEP", "directory too deep, its contents are not listed", display_path(dos));
    return;
  }
  ScanDir child(host_);
  const ScanEntry& e = lv.listing.entries[item.entry];
  // Opened through the parent with the host name, since the DOS form in the pool can differ from
  // it.
  if (!child.open_at(dir, lv.listing.name(e))) {
    if (child.error_is_missing()) return;  // gone since the directory was read
    leave_out("NOTREAD", "cannot read directory (" + child.error_text() + ")", display_path(dos));
    return;
  }
  if (rel_.size() <= depth) rel_.resize(depth + 1);
  // Copied before the child is walked, while the view into the pool still holds. The next folder
  // at this depth overwrites it, so unlike path_ it is not cut back.
  rel_[depth].assign(dos.data(), dos.size());
  size_t path_mark = path_.size();
  path_.append(dos.data(), dos.size());
  path_ += '\\';
  walk_dir(child, depth + 1, inherit, *child_pattern);
  path_.resize(path_mark);
}
