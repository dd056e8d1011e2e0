// Fast directory reading for the lister. A directory is opened once (by host
// path, or by name relative to an open directory) and all its entries are
// read in one buffered loop into a caller-owned listing that is reused from
// directory to directory, so a walk allocates only while its largest
// directory grows. Metadata is read relative to the open directory; no path
// is rebuilt from the root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

// kOther: a device.
enum class EntryType : uint8_t { kUnknown, kFile, kDir, kLink, kFifo, kSocket, kOther };

struct ScanEntry {
  uint32_t name_offset;  // into DirListing::names; the name is NUL-terminated there
  uint32_t name_length;
  EntryType type;        // as the directory says; kUnknown when it does not
};

// The entries of one directory, without "." and "..", in the order the host
// returns them.
struct DirListing {
  std::vector<ScanEntry> entries;
  std::string names;
  const char* name(const ScanEntry& e) const { return names.data() + e.name_offset; }
  std::string_view name_view(const ScanEntry& e) const { return {names.data() + e.name_offset, e.name_length}; }
  void clear() { entries.clear(); names.clear(); }
};

struct EntryStat {
  EntryType type;  // never kUnknown; kLink only when not followed
  int64_t size;
  int64_t mtime;   // Unix seconds
  uint64_t device;
  uint64_t inode;
  uint32_t uid;    // owner
  uint32_t mode;   // st_mode: type and permission bits
  int64_t mtime_ns;  // modification, nanoseconds since 1970
  int64_t ctime_ns;  // status change, nanoseconds since 1970
};

class ScanDir {
 public:
  // Every open, read and look goes through `host`, one call per system call.
  explicit ScanDir(Host& host) : host_(&host) {}
  ScanDir(ScanDir&& other) noexcept : host_(other.host_), fd_(other.fd_) { other.fd_ = -1; }
  ScanDir& operator=(ScanDir&& other) noexcept;
  ScanDir(const ScanDir&) = delete;
  ScanDir& operator=(const ScanDir&) = delete;
  ~ScanDir();

  // Opens a directory by host path (a symbolic link in it is followed: the
  // caller named it). False with error() set when it is no readable directory.
  bool open(const std::string& host_path);
  // Opens the subdirectory `name` of `parent`. A symbolic link is never
  // followed, so a walk cannot loop.
  bool open_at(const ScanDir& parent, const char* name);
  bool is_open() const { return fd_ >= 0; }
  void close();

  // Replaces *out with every entry. False with error() set on a read error
  // (the entries read up to it stay in *out).
  bool read_all(DirListing* out);
  // Metadata of entry `name`; follow: of a symbolic link's target.
  bool stat_entry(const char* name, bool follow, EntryStat* st);
  // The target of the link `name` in this directory, whatever its length.
  // False when it is no link or cannot be read.
  bool read_link(const char* name, std::string* target) const;
  // Metadata of many entries at once, links not followed: out[i] and ok[i]
  // for names[i] (ok 0: it could not be read, for example because it is
  // gone since the directory was read).
  void stat_entries(const char* const* names, size_t count, EntryStat* out, uint8_t* ok) const;
  // Metadata of the open directory itself.
  bool stat_self(EntryStat* st);

  // The host's reason for the last failure, as text ("Permission denied").
  std::string error_text() const;
  // True when the last failure was "no such file or directory".
  bool error_is_missing() const;

 private:
  Host* host_;
  int fd_ = -1;
  int error_ = 0;
};

// Metadata of a host path (follow: through a final symbolic link).
bool host_stat(Host& host, const std::string& host_path, bool follow, EntryStat* st);
