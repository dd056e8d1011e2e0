// The archive an `a` run writes: named on the host, locked against other
// writers, its old members read whole, and the new archive made beside it.
// Each step that fails has reported why (naming the archive as given) and
// leaves the old archive untouched.
#pragma once

#include <memory>
#include <string>

#include "archiver/add/old_archive.h"
#include "archiver/switches.h"
#include "codec/common/codec.h"
#include "lzh/archive_lock.h"
#include "lzh/archive_writer.h"
#include "platform/files/binary_file.h"
#include "platform/host.h"

// The archive to write, checked and locked, and what it held.
struct AddTarget {
  std::string host;
  bool exists = false;
  HostStat st;
  std::unique_ptr<ArchiveLock> lock;
  const Method* method = nullptr;   // null: store only
  OldArchive old;
};

// Names, locks and reads the archive; false after reporting why not. The
// lock is held until `t` goes.
bool open_target(Host& host, const LhaSwitches& o, AddTarget* t);

// The writer of the new archive beside the old one; it keeps the old one's
// mode only when that is the running user's own. Null after reporting why.
std::unique_ptr<ArchiveWriter> create_new_archive(Host& host, const LhaSwitches& o, const AddTarget& t);

// The folder holding a host path ("." for a bare name): where the new
// archive and the run's scratch files go.
std::string host_dir_of(const std::string& host_path);
