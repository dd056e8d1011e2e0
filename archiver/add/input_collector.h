// Collecting what "a" takes, from response files, the command line and
// (with -r) the folders below: each path is resolved, looked at once
// (lstat), given its stored name and recorded in an InputStore, or named on
// standard error and left out (missing, a device, a name that cannot be
// stored, a folder that cannot be read or may not be followed, a stored
// name another file already has). Symbolic links and FIFOs are taken as
// what they are; a socket is named in a warning and passed over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "archiver/add/input_store.h"
#include "lzh/input_name.h"
#include "lzh/member_name.h"
#include "archiver/messages.h"
#include "archiver/switches.h"
#include "platform/files/binary_file.h"

// Components joined by '\', case kept.
std::string exact_key(const std::string& stored_path);

class InputCollector {
 public:
  // Every look at a file goes through `host`, which must outlive the collector.
  InputCollector(Host& host, const LhaSwitches& o, const std::string& archive_host)
      : host_(host), o_(o), archive_host_(archive_host) {}

  // Called with each input as it is taken.
  std::function<void(uint32_t)> on_take;

  // One DOS path; known_host when it is already resolved (while recursing).
  void add(const std::string& dos, const std::string* known_host, int depth);

  InputStore& inputs() { return inputs_; }
  // Input numbers by the hash of their name key (name_key of the stored path).
  const HashIndex& by_key() const { return by_key_; }
  // Paths named and left out so far.
  int failures() const { return failures_; }

 private:
  void fail(Msg m, const std::string& name, const std::string& detail = {});
  void take(const std::string& dos, const std::string& host, const StoredName& name, bool folder,
            uint64_t size_hint, int64_t mtime, uint32_t st_mode);
  bool resolve_in_last_folder(const std::string& dos, std::string* host, HostStat* st);
  void add_dir(const std::string& dos, const std::string& host, const StoredName& name, int depth);
  // With directory names stored: the folders on a file's stored path, as
  // folder members, outermost first, each once. Nothing below them is taken.
  void take_folders_on_path(const std::string& dos);

  Host& host_;
  const LhaSwitches& o_;
  std::string archive_host_;
  InputStore inputs_;
  HashIndex by_key_;

  std::string folder_dos_, folder_host_;   // the folder resolved last
  bool folder_ok_ = false;
  std::unique_ptr<HostFolder> folder_;     // folder_host_, held open
  HostBytesCheck host_bytes_;
  int failures_ = 0;
  std::string path_folder_;                        // of the file taken last
  std::unordered_set<std::string> path_folders_;   // folder paths looked at
};

// Reads one response file: one path per line, blank lines skipped; each
// path goes to `take` as it is read. False (named) when it cannot be read.
bool read_response(Host& host, const std::string& dos, const std::function<void(const std::string&)>& take);
