// Exclusive advisory locks between processes, held by an open file (flock):
// the host drops them when the holder ends, however it ends. Each call
// tries once and never waits; the caller decides how long to go on trying.
// Every call on a name goes through the Host given, which must outlive the
// lock.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

enum class LockStatus {
  kLocked,
  kBusy,     // another process holds it
  kChanged,  // the path names another file now: try again at once
  kMissing,  // (lock_existing) nothing at the path
  kError,    // cannot be opened or locked (why in *why)
};

class FileLock {
 public:
  // Locks the file the path names (following links) and then checks that
  // the path still names that file, so a lock on a file that was replaced
  // meanwhile is never taken for the current one.
  static LockStatus lock_existing(Host& host, const std::string& path, std::unique_ptr<FileLock>* lock,
                                  std::string* why);
  // Creates (never through a link) and locks an empty lock file at `path`.
  // The holder removes it when it lets go, or when SIGINT, SIGTERM or SIGHUP
  // stops it, so a waiter that then gets the lock on the removed file sees
  // kBusy and tries again.
  static LockStatus lock_file(Host& host, const std::string& path, std::unique_ptr<FileLock>* lock, std::string* why);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileLock(Host& host, int fd, std::string remove_on_release)
      : host_(host), fd_(fd), remove_(std::move(remove_on_release)) {}
  Host& host_;
  int fd_;
  std::string remove_;
};

// True when the path names no file, following links as lock_existing does
// (a dangling link names none).
bool lock_path_missing(Host& host, const std::string& path);
// Removes a file if it is there; false only when it stays.
bool lock_remove_file(Host& host, const std::string& path);
void lock_pause_milliseconds(int ms);
