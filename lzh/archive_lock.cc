#include "lzh/archive_lock.h"

#include <cstdint>
#include <cstdio>


namespace {

constexpr int kPollMilliseconds = 50;
// Tries in a row without a pause when the archive changed under us.
constexpr int kQuickRetries = 8;
constexpr size_t kMaxNameBytes = 255;  // one path component on the host
constexpr const char* kScratchSuffix = ".lha-new";
constexpr const char* kLockSuffix = ".lha-lock";
constexpr const char* kHashedPrefix = ".lha-";

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name derived from the archive's name; hashed when the plain one
// would be too long. Two archives whose hashed names meet only share a
// lock, which is safe.
std::string side_name(const std::string& archive_host_path, const char* suffix) {
  std::string base = base_of(archive_host_path);
  std::string plain = "." + base + suffix;
  if (plain.size() <= kMaxNameBytes) return plain;
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : base) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string(kHashedPrefix) + hex + suffix;
}

std::string beside(const std::string& archive_host_path, const std::string& name) {
  std::string dir = folder_of(archive_host_path);
  return (dir == "/" ? "" : dir) + "/" + name;
}

bool ends_with(const std::string& s, const char* suffix) {
  std::string t(suffix);
  return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

std::string ArchiveLock::scratch_path(const std::string& archive_host_path) {
  return beside(archive_host_path, side_name(archive_host_path, kScratchSuffix));
}

std::string ArchiveLock::lock_file_path(const std::string& archive_host_path) {
  return beside(archive_host_path, side_name(archive_host_path, kLockSuffix));
}

bool ArchiveLock::is_side_file(const std::string& host_path) {
  std::string base = base_of(host_path);
  return base.size() > 1 && base[0] == '.' && (ends_with(base, kScratchSuffix) || ends_with(base, kLockSuffix));
}


std::unique_ptr<ArchiveLock> ArchiveLock::acquire(Host& host, const std::string& archive_host_path, std::string* why,
                                                  const std::function<void()>& said_busy) {
  const std::string lock_file = lock_file_path(archive_host_path);
  const int max_waits = kArchiveLockWaitSeconds * 1000 / kPollMilliseconds;
  bool said_waiting = false;
  int quick = 0;
  for (int waits = 0;;) {
    std::unique_ptr<FileLock> held;
    std::string err;
    bool on_lock_file = false;
    LockStatus s = FileLock::lock_existing(host, archive_host_path, &held, &err);
    if (s == LockStatus::kMissing) {
      on_lock_file = true;
      s = FileLock::lock_file(host, lock_file, &held, &err);
    }
    if (s == LockStatus::kError) {
      *why = err;
      return nullptr;
    }
    if (s == LockStatus::kLocked && on_lock_file && !lock_path_missing(host, archive_host_path)) {
      // The archive appeared meanwhile: lock the archive itself instead.
      held.reset();
      s = LockStatus::kChanged;
    }
    if (s == LockStatus::kChanged && ++quick <= kQuickRetries) continue;
    if (s == LockStatus::kLocked) {
      // What a killed run left: its scratch file, and its lock file when the
      // archive now exists. Only a lock holder uses either name.
      lock_remove_file(host, scratch_path(archive_host_path));
      if (!on_lock_file) lock_remove_file(host, lock_file);
      return std::unique_ptr<ArchiveLock>(new ArchiveLock(std::move(held)));
    }
    if (!said_waiting) {
      if (said_busy) said_busy();
      said_waiting = true;
    }
    if (++waits > max_waits) {
      *why = "another run kept it locked for " + std::to_string(kArchiveLockWaitSeconds) + " seconds";
      return nullptr;
    }
    lock_pause_milliseconds(kPollMilliseconds);
  }
}
