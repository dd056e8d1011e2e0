// One writer per archive. A run that will replace an archive holds its
// ArchiveLock from before it reads the old archive until the new one is in
// place, so no update is lost. While the archive exists the lock is on the
// archive file itself, re-checked after locking (a waiter whose file was
// replaced meanwhile locks the new one). While it does not exist yet the
// lock is on an empty lock file beside it, removed when the lock is let go
// (a killed run's one is removed by the next run). The holder alone uses
// the archive's scratch name, and removes what a killed run left there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/files/file_lock.h"
#include "platform/host.h"

// How long a second writer waits for the first before it gives up.
constexpr int kArchiveLockWaitSeconds = 600;

class ArchiveLock {
 public:
  // Waits while another run holds the lock, calling `said_busy` once when
  // it begins to wait. Null with *why after the wait bound or when the lock
  // cannot be taken at all. Every lock, look and removal goes through
  // `host`, which must outlive the lock.
  static std::unique_ptr<ArchiveLock> acquire(Host& host, const std::string& archive_host_path, std::string* why,
                                              const std::function<void()>& said_busy = nullptr);

  // The one name the new archive has beside the old one just before it
  // replaces it.
  static std::string scratch_path(const std::string& archive_host_path);
  // The lock file used while the archive does not exist.
  static std::string lock_file_path(const std::string& archive_host_path);
  // True for the scratch or lock file of an archive in the same folder
  // (files a run should not take in as members).
  static bool is_side_file(const std::string& host_path);

 private:
  explicit ArchiveLock(std::unique_ptr<FileLock> held) : held_(std::move(held)) {}
  std::unique_ptr<FileLock> held_;
};
