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
#include <memory>
#include <string>
#include <unordered_set>

#include "archiver/add/input_looker.h"
#include "archiver/add/input_store.h"
#include "lzh/input_name.h"
#include "lzh/member_name.h"
#include "archiver/messages.h"
#include "archiver/switches.h"
#include "platform/files/binary_file.h"

class LookAhead;

// Components joined by '\', case kept.
std::string exact_key(const std::string& stored_path);

class InputCollector {
 public:
  // Every look at a file goes through `host`, which must outlive the collector.
  InputCollector(Host& host, const LhaSwitches& o, const std::string& archive_host);
  ~InputCollector();

  // Called with each input as it is taken.
  std::function<void(uint32_t)> on_take;

  // Typed paths (and response files) are looked at on `threads` threads
  // besides the caller's, ahead of their placing; 0 (the default): each
  // where it is given. Called once, before the first path.
  void look_ahead(int threads);
  // One typed DOS path. With look_ahead it may be placed later (in order);
  // flush() places every path given.
  void add_typed(std::string dos);
  // Every line of response file `dos` as add_typed. False (named, after
  // every line before the fault is placed) when it cannot be read.
  bool add_response(const std::string& dos);
  void flush();

  InputStore& inputs() { return inputs_; }
  // Input numbers by the hash of their name key (name_key of the stored path).
  const HashIndex& by_key() const { return by_key_; }
  // Paths named and left out so far (placed ones).
  int failures() const { return failures_; }

 private:
  // One DOS path found below a folder while recursing, at `depth`.
  void add_known(const std::string& dos, const std::string& host, int depth);
  // Acts on what a look found: the messages, the input taken.
  void place(FoundInput& f, int depth);
  void fail(Msg m, const std::string& name, const std::string& detail = {});
  struct Keys {
    const std::string& path;   // the stored path
    const std::string& key;    // its name_key
    uint64_t hash;             // name_hash(key)
  };
  void take(const std::string& dos, const std::string& host, const StoredName& name, bool folder,
            uint64_t size_hint, int64_t mtime, uint32_t st_mode);
  void take(const std::string& dos, const std::string& host, const Keys& k, bool folder, uint64_t size_hint,
            int64_t mtime, uint32_t st_mode);
  void add_dir(const std::string& dos, const std::string& host, const StoredName& name, int depth);
  // With directory names stored: the folders on a file's stored path, as
  // folder members, outermost first, each once. Nothing below them is taken.
  void take_folders_on_path(const std::string& dos);

  Host& host_;
  const LhaSwitches& o_;
  std::string archive_host_;
  InputStore inputs_;
  HashIndex by_key_;
  InputLooker looker_;   // this thread's
  int failures_ = 0;
  std::string path_folder_;                        // of the file taken last
  std::unordered_set<std::string> path_folders_;   // folder paths looked at
  std::unique_ptr<LookAhead> ahead_;   // last: its threads end first
};

// Reads one response file: one path per line, blank lines skipped; each
// path goes to `take` as it is read. False (named) when it cannot be read;
// `before_report` runs just before that message.
bool read_response(Host& host, const std::string& dos, const std::function<void(const std::string&)>& take,
                   const std::function<void()>& before_report = {});
