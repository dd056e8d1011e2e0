// Binary files by host path, for the archiver: streaming reads, files that
// are written beside their target and only replace it when complete, and the
// few metadata operations extraction needs. Nothing here follows a symbolic
// link at the last component when it creates or replaces a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

struct HostStat {
  bool exists = false;
  bool is_dir = false;
  bool is_symlink = false;   // only reported by host_lstat
  bool is_regular = false;
  bool is_fifo = false;
  bool is_socket = false;
  uint64_t size = 0;
  int64_t mtime = 0;         // Unix seconds
  uint32_t mode = 0;         // permission bits
  uint32_t uid = 0;          // owner
};

// stat: follows links. lstat: does not. False when the path does not exist
// or cannot be examined (st->exists is false then).
bool host_stat(Host& host, const std::string& path, HostStat* st);
bool host_lstat(Host& host, const std::string& path, HostStat* st);

// A folder held open, so that names in it are examined without walking its
// path again. When it cannot be opened, every lstat is false.
class HostFolder {
 public:
  HostFolder(Host& host, const std::string& path);
  ~HostFolder();
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;
  // host_lstat of the entry `name` in this folder.
  bool lstat(const std::string& name, HostStat* st) const;

 private:
  Host& host_;
  int fd_;
};

class BinaryReader {
 public:
  // Null when the path cannot be opened for reading or is a directory.
  static std::unique_ptr<BinaryReader> open(Host& host, const std::string& host_path);
  ~BinaryReader();
  BinaryReader(const BinaryReader&) = delete;
  BinaryReader& operator=(const BinaryReader&) = delete;
  // Bytes read (0 at the end), -1 on error.
  long read(uint8_t* buf, size_t n);
  // Reads exactly n bytes unless the end comes first; returns the count, -1 on error.
  long read_full(uint8_t* buf, size_t n);
  bool seek(uint64_t offset);
  uint64_t position() const { return pos_; }
  uint64_t size() const { return size_; }

 private:
  explicit BinaryReader(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

// A file being written. Either a new temporary file beside a target, which
// commit() renames over the target, or an anonymous scratch file. Destroying
// an uncommitted file removes it.
class BinaryWriter {
 public:
  // Creates a new file in the target's folder under a new hidden name
  // (exclusively, never through a link); with `unnamed`, without a name until
  // commit where the host allows it, so that even a killed run leaves nothing.
  // Null on failure.
  static std::unique_ptr<BinaryWriter> create_beside(Host& host, const std::string& target_host_path, bool unnamed = false);
  // For a writer that alone may use `scratch_path` (it holds the target's
  // lock): a new file in the target's folder with permission bits `mode`
  // whatever the umask, without a name until commit where the host allows
  // it. Commit gives it `scratch_path`, replacing whatever a killed run left
  // there, and renames it over the target. Its data is sent to the disk
  // every few MiB as it is written, so that the sync of a durable commit
  // has little left to wait for. Null on failure.
  // Every byte goes out through `host`, and so do the time, the link and the
  // rename on commit.
  static std::unique_ptr<BinaryWriter> create_replacing(Host& host, const std::string& target_host_path,
                                                        const std::string& scratch_path, uint32_t mode);
  // A scratch file without a name, in `host_dir`; it vanishes when closed.
  static std::unique_ptr<BinaryWriter> create_scratch(Host& host, const std::string& host_dir);
  ~BinaryWriter();
  BinaryWriter(const BinaryWriter&) = delete;
  BinaryWriter& operator=(const BinaryWriter&) = delete;

  bool write(const uint8_t* data, size_t n);
  // Overwrites bytes at an earlier offset; the write position stays.
  bool write_at(uint64_t offset, const uint8_t* data, size_t n);
  // Moves the write position back (the file is cut there on commit/truncate).
  bool rewind_to(uint64_t offset);
  uint64_t position() const { return pos_; }
  // Reads back written bytes (scratch files). Returns the count, -1 on error.
  long read_at(uint64_t offset, uint8_t* buf, size_t n);
  // Cuts the file at the write position.
  bool truncate_here();

  // The modification time the file gets when it is committed.
  bool set_mtime(int64_t unix_seconds);
  // Permission bits (e.g. those of the file it will replace).
  bool set_mode(uint32_t mode);
  // Flushes, cuts at the write position, closes and renames over the target
  // (replacing a link there, never following it). With `durable`, the data
  // and then the folder are synced too. False on any failure; the temporary
  // file is removed then.
  bool commit(bool durable = true);
  // Removes the temporary file now.
  void discard();

  // What a failure message names: the file this writer replaces (the new
  // archive), or for a scratch file the folder it lies in.
  const std::string& target() const { return target_; }
  bool is_scratch() const { return target_.empty(); }
  const std::string& scratch_folder() const { return scratch_folder_; }
  // The host's reason for the first failure (an errno value), 0 when none;
  // out_of_room: the disk or the user's quota is full.
  int error() const { return error_; }
  bool out_of_room() const;

 private:
  BinaryWriter(Host& host, int fd, std::string temp, std::string target)
      : host_(host), fd_(fd), temp_path_(std::move(temp)), target_(std::move(target)) {}
  bool flush();
  void note_error();
  bool fail();  // notes errno, marks the writer failed; false
  // After bytes up to `upto` went out: starts writing back what is dirty
  // below it, without waiting, once enough has gathered.
  void write_back(uint64_t upto);
  Host& host_;
  int fd_;
  int error_ = 0;
  std::string scratch_folder_;
  std::string temp_path_;   // empty for scratch files
  std::string target_;
  uint64_t pos_ = 0;        // logical write position
  uint64_t end_ = 0;        // furthest byte written
  std::vector<uint8_t> buf_;
  uint64_t buf_start_ = 0;  // file offset of buf_[0]
  bool failed_ = false;
  bool unnamed_ = false;     // no name until commit links one
  std::string fixed_scratch_;  // the one name commit links, when the caller chose it
  bool has_mtime_ = false;
  int64_t mtime_ = 0;
  bool early_write_back_ = false;
  uint64_t written_back_ = 0;  // write-back started below this offset
};

// Creates one folder (its parent must exist). True when it exists afterwards
// as a real folder (a link to a folder does not count).
bool host_make_dir(Host& host, const std::string& path);
// Sets the modification time of a file or folder without following a link.
bool host_set_mtime(Host& host, const std::string& path, int64_t unix_seconds);
bool host_remove_file(Host& host, const std::string& path);
