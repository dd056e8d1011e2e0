// Looking at one typed path: resolving it, one lstat, its stored name and
// the keys the taking compares by. A look reads nothing of what the run
// took before, so that many paths can be looked at on several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archiver/switches.h"
#include "lzh/input_name.h"
#include "lzh/member_name.h"
#include "platform/files/binary_file.h"
#include "platform/files/files.h"

// One typed path as it was found: what a look at the file system and at
// the name alone tells, apart from what the run took before, so that many
// paths can be looked at at once. The verdict is acted on (messages, the
// input taken) later, in the order the paths were given.
struct FoundInput {
  enum Verdict : uint8_t {
    kUnlooked,   // not looked at: a NUL, too long (the placing refuses it)
    kMissing,
    kArchive,    // the archive itself
    kSideFile,   // a run's lock or new archive beside the archive
    kNoName,     // no stored name (why says why)
    kNamed,
  };
  std::string dos;     // as typed; from kSideFile on with host forms where it held host bytes
  std::string host;
  HostStat st;
  StoredName name;
  std::string why;
  std::string path, key;   // when named: name.path(), its name_key
  uint64_t hash = 0;       // name_hash(key)
  Verdict verdict = kUnlooked;
  bool convert = false;   // dos is a response line still to be made code page 932 (typed_to_cp932)
};

// The looks, with what they keep from one path to the next (the folder
// found last, held open): one per thread. Reads nothing of a run's state.
class InputLooker {
 public:
  InputLooker(Host& host, const LhaSwitches& o, const std::string& archive_host)
      : host_(host), o_(o), archive_host_(archive_host) {}
  // f->dos as typed; with known_host, f->host is already resolved (while
  // recursing) and the typed name is kept as it is.
  void look(FoundInput* f, bool known_host);

 private:
  bool resolve_in_last_folder(const std::string& dos, std::string* host, HostStat* st);

  Host& host_;
  const LhaSwitches& o_;
  const std::string& archive_host_;
  std::string folder_dos_, folder_host_;   // the folder resolved last
  bool folder_ok_ = false;
  std::unique_ptr<HostFolder> folder_;     // folder_host_, held open
  std::string utf8_;
  HostBytesCheck host_bytes_;
};
