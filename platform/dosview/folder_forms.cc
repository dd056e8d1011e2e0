/*
 * Keeps host folders' entry names beside their DOS forms, indexed both ways, so a repeated lookup
 * costs one stat while the folder stays the same. A lookup compares the folder's present stamp
 * with the stored one and lists the folder again when they differ, or when a name is missing from
 * a folder read soon after a change. One mutex guards the shared cache, and the Folder pointers
 * passed between the helpers are good only while it is held.
 */
#include "platform/dosview/folder_forms.h"

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/dosview/dos_stand_in.h"
#include "platform/dosview/folder_stamp.h"
#include "platform/dosview/view_host.h"
#include "platform/host_fs.h"

namespace {

// Folders kept at once; resolving goes folder by folder, so few are needed.
constexpr size_t kFoldersKept = 256;
// A folder changed less than this before it was read may have changed again
// within the same tick of its clock: a name missing there reads it again.
constexpr int64_t kStampGrainNs = 1000000000;

// Both maps hold views into the strings of names and forms, so neither vector may change once the
// maps are filled.
struct Folder {
  FolderStamp stamp;
  int64_t read_at_ns = 0;
  std::vector<std::string> names;
  std::vector<std::string> forms;
  std::unordered_map<std::string_view, size_t, DosFoldHash, DosFoldEqual> by_form;
  std::unordered_map<std::string_view, size_t> by_name;

  // Judged at the time of reading, not now: after a change at 10.0 s, a read at 10.4 s stays
  // unsettled until the folder is read again, while one at 11.5 s is settled.
  bool settled() const { return read_at_ns - stamp.mtime_ns > kStampGrainNs; }
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<Folder>> folders;
  std::deque<std::string> order;  // oldest first
};

Cache& cache() {
  static Cache c;
  return c;
}

std::unique_ptr<Folder> make_folder(const FolderStamp& stamp, int64_t read_at, std::vector<std::string> names) {
  auto f = std::make_unique<Folder>();
  f->stamp = stamp;
  f->read_at_ns = read_at;
  f->names = std::move(names);
  std::vector<std::string_view> views(f->names.begin(), f->names.end());
  stand_in_folder_forms(views, &f->forms);
  for (size_t i = 0; i < f->names.size(); ++i) {
    // A name given no form stands for itself. This must come before the view is taken, or the map
    // key would not match the stored text.
    if (f->forms[i].empty()) f->forms[i] = f->names[i];
    f->by_form.emplace(f->forms[i], i);
    f->by_name.emplace(f->names[i], i);
  }
  return f;
}

// Replacing keeps the folder's place in the queue, so eviction goes by first arrival, not last
// use. The replaced Folder is freed, and pointers to it dangle.
Folder* store(Cache& c, const std::string& dir, std::unique_ptr<Folder> f) {
  auto it = c.folders.find(dir);
  if (it != c.folders.end()) {
    it->second = std::move(f);
    return it->second.get();
  }
  while (c.folders.size() >= kFoldersKept && !c.order.empty()) {
    c.folders.erase(c.order.front());
    c.order.pop_front();
  }
  c.order.push_back(dir);
  return c.folders.emplace(dir, std::move(f)).first->second.get();
}

Folder* read_folder(Cache& c, const std::string& dir, const FolderStamp& stamp) {
  // The clock is read before the listing, so a slow listing cannot make the folder look settled.
  int64_t now = folder_stamp_now_ns();
  std::vector<std::string> names;
  host_list_dir(view_host(), dir, &names);   // a folder that cannot be read has no forms
  return store(c, dir, make_folder(stamp, now, std::move(names)));
}

// The folder's forms, read again when `fresh` and it may have changed.
Folder* folder_for(Cache& c, const std::string& dir, bool fresh) {
  FolderStamp stamp;
  if (!folder_stamp(dir, &stamp)) return nullptr;
  auto it = c.folders.find(dir);
  if (it != c.folders.end() && it->second->stamp == stamp && !(fresh && !it->second->settled()))
    return it->second.get();
  return read_folder(c, dir, stamp);
}

template <typename Map, typename Key>
bool look_up(Cache& c, const std::string& dir, const Key& key, Map Folder::*map, size_t* index, Folder** out) {
  Folder* f = folder_for(c, dir, false);
  if (!f) return false;
  auto it = (f->*map).find(key);
  if (it == (f->*map).end() && !f->settled()) {
    // This may free the Folder that f and it point into, so both are fetched anew.
    f = folder_for(c, dir, true);
    if (!f) return false;
    it = (f->*map).find(key);
  }
  if (it == (f->*map).end()) return false;
  *index = it->second;
  *out = f;
  return true;
}

}  // namespace

bool folder_host_name(const std::string& host_dir, std::string_view dos_name, std::string* host_name) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  size_t i;
  Folder* f;
  if (!look_up(c, host_dir, dos_name, &Folder::by_form, &i, &f)) return false;
  *host_name = f->names[i];
  return true;
}

bool folder_entry_form(const std::string& host_dir, std::string_view host_name, std::string* dos_name) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  size_t i;
  Folder* f;
  if (!look_up(c, host_dir, host_name, &Folder::by_name, &i, &f)) return false;
  *dos_name = f->forms[i];
  return true;
}

std::vector<std::string> cached_folder_forms(const std::string& host_dir, const std::vector<std::string>& names) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  FolderStamp stamp;
  // Without a stamp a later change could not be noticed, so these forms are worked out but not
  // stored.
  if (!folder_stamp(host_dir, &stamp)) {
    std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<std::string> forms;
    stand_in_folder_forms(views, &forms);
    for (size_t i = 0; i < names.size(); ++i)
      if (forms[i].empty()) forms[i] = names[i];
    return forms;
  }
  Folder* f = store(c, host_dir, make_folder(stamp, folder_stamp_now_ns(), names));
  return f->forms;
}
