// Opening a file or folder that is about to be archived, as it is at that
// moment: one open and one fstat. The path is opened one component at a
// time (beneath.h, links on the way only when trusted), the last one
// without following a symbolic link and without blocking (a pipe swapped in
// cannot hang the run). A symbolic link found there is taken as the link it
// is (its target read, never followed), a FIFO as a FIFO (never read). A
// file is read only up to the size it had when it was opened, and changed()
// tells whether it was modified meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

enum class SnapshotOpen {
  kOk,
  kMissing,       // nothing there (also a dangling link)
  kDenied,        // no permission
  kLinkOnWay,     // a folder on the path is a link not to be trusted, or ".."
  kSocket,        // a socket: nothing to keep, nothing to make again
  kNotRegular,    // a device
  kError,         // any other failure
};

struct SnapshotInfo {
  bool is_dir = false;
  bool is_link = false;   // a symbolic link: link_target holds its target
  bool is_fifo = false;
  std::string link_target;
  uint64_t size = 0;      // at open; 0 for a link or a FIFO
  int64_t mtime = 0;      // Unix seconds
  uint32_t st_mode = 0;   // type and permission bits
};

class SnapshotInput {
 public:
  // Opens a regular file, a folder, a link or a FIFO, through `host` (which
  // must outlive the input). `out` stays null unless kOk.
  static SnapshotOpen open(Host& host, const std::string& host_path, std::unique_ptr<SnapshotInput>* out);
  ~SnapshotInput();
  SnapshotInput(const SnapshotInput&) = delete;
  SnapshotInput& operator=(const SnapshotInput&) = delete;

  const SnapshotInfo& info() const { return info_; }
  // Bytes read (0 at the size it had when opened, or at an earlier end), -1 on error.
  long read(uint8_t* buf, size_t n);
  // Starts reading again from the first byte.
  bool rewind();
  // True when the size or modification time now differs from what they were
  // at open, or when the file ended before that size.
  bool changed();
  // A folder's entry names, sorted by bytes, without "." and "..".
  bool list(std::vector<std::string>* names);

 private:
  SnapshotInput(Host& host, int fd, const SnapshotInfo& info, int64_t mtime_ns)
      : host_(host), fd_(fd), info_(info), mtime_ns_(mtime_ns) {}
  Host& host_;
  int fd_;
  SnapshotInfo info_;
  int64_t mtime_ns_;
  uint64_t pos_ = 0;
  bool short_ = false;
};

// Bytes read so far by every SnapshotInput of this process, less what a
// rewind went back over: for a progress display, from any thread.
uint64_t snapshot_bytes_read();
