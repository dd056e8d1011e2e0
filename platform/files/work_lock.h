// An exclusive lock on a work folder, held through a lock file in it, so
// that two runs never share the intermediate files of one folder. The kernel
// drops the lock when the holder ends, however it ends. The holder removes
// the lock file before it lets go; a file left by a run that was killed
// outright is simply taken over by the next run. Programs started while
// the lock is held inherit its descriptor (it is not closed on exec), so
// the lock lasts until the last of them has ended, whatever ends the holder.
#pragma once

#include <string>

#include "platform/host.h"

enum class WorkLockState {
  kHeld,        // this process holds the lock
  kBusy,        // another process holds it; nothing was changed
  kNotCreated,  // the lock file could not be opened or created
};

class WorkLock {
 public:
  WorkLock() = default;
  ~WorkLock();
  WorkLock(const WorkLock&) = delete;
  WorkLock& operator=(const WorkLock&) = delete;

  // Opens or creates the lock file (never through a symbolic link at the
  // last component) and takes the lock without waiting, through `host`
  // (which must outlive the lock).
  WorkLockState take(Host& host, const std::string& dos_path);
  // Removes the lock file and gives the lock up; also done on destruction.
  void release();

 private:
  int fd_ = -1;
  Host* host_ = nullptr;
  std::string host_path_;
};
