#include "archiver/add/add_target.h"

#include <unistd.h>

#include "archiver/messages.h"
#include "platform/dosview/drives.h"

bool open_target(Host& host, const LhaSwitches& o, AddTarget* t) {
  if (!dos_to_host(o.archive, &t->host)) {
    report(Msg::kArchiveNotWritten, o.archive, "no such drive or directory");
    return false;
  }
  t->exists = host_stat(host, t->host, &t->st);
  if (t->exists && t->st.is_dir) {
    report(Msg::kArchiveNotWritten, o.archive, "it is a directory");
    return false;
  }
  // One writer at a time, from before the old archive is read until the new
  // one is in place; what another writer left is looked at again under it.
  std::string lock_why;
  t->lock = ArchiveLock::acquire(host, t->host, &lock_why, [&] { report(Msg::kArchiveBusy, o.archive); });
  if (!t->lock) {
    report(Msg::kArchiveNotWritten, o.archive, lock_why);
    return false;
  }
  t->exists = host_stat(host, t->host, &t->st);

  t->method = o.store_only ? nullptr : find_method(o.method);
  if (!o.store_only && !t->method) {
    report(Msg::kMemberMethod, o.archive, o.method);
    return false;
  }
  if (t->exists && !scan_old(host, o.archive, t->host, &t->old)) {
    report(Msg::kArchiveUnchanged, o.archive);
    return false;
  }
  return true;
}

std::unique_ptr<ArchiveWriter> create_new_archive(Host& host, const LhaSwitches& o, const AddTarget& t) {
  std::unique_ptr<ArchiveWriter> w = ArchiveWriter::create(host, t.host);
  if (!w) {
    report(Msg::kArchiveNotWritten, o.archive, "cannot create a file beside it");
    return nullptr;
  }
  // Only the running user's own archive keeps its mode: another user's
  // 0666 archive would hand them what this run stores (root's files too).
  if (t.exists && t.st.uid == static_cast<uint32_t>(::geteuid())) {
    w->keep_mode(t.st.mode);
  } else if (t.exists) {
    report(Msg::kArchiveModeReset, o.archive);
  }
  return w;
}

std::string host_dir_of(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}
