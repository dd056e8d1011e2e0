// Text files and file operations on DOS paths. Reading takes LF or CR LF as
// the line end; writing ends lines with LF. Files are created or truncated
// without following a symbolic link at the last component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/own_file.h"
#include "platform/host.h"

class InputFile {
 public:
  // Null when the file cannot be opened for reading (or is a directory).
  static std::unique_ptr<InputFile> open(Host& host, const char* dos_path);
  // Only a file that no one but the running user can have written, and
  // when `expect` is known only that file (see open_own_input in
  // own_file.h). Null with *why otherwise.
  static std::unique_ptr<InputFile> open_own(Host& host, const char* dos_path, const FileIdentity* expect,
                                             bool check_size, OwnFileStatus* why);
  ~InputFile();
  // Reads one piece of a line: bytes up to and including the next '\n', at
  // most `max` bytes. A CR right before the LF is dropped. False at end of
  // file with nothing read, or on a read error (then error() is true).
  bool read_line(std::string* out, size_t max);
  bool error() const { return error_; }

 private:
  friend class OutputFile;
  InputFile(int fd) : fd_(fd) {}
  bool fill();
  int fd_;
  bool error_ = false;
  bool eof_ = false;
  std::string buf_;
  size_t pos_ = 0;
};

class OutputFile {
 public:
  // Creates or truncates; never follows a symbolic link at the last
  // component, never writes another user's file or anything but a plain
  // file (open_own_output in own_file.h). Null when it cannot be created,
  // with the reason in *why when given.
  static std::unique_ptr<OutputFile> create(Host& host, const char* dos_path, OwnFileStatus* why = nullptr);
  // An intermediate file of this run (create_work_file in own_file.h):
  // new, mode 0600, and readable back through read_back().
  static std::unique_ptr<OutputFile> create_work(Host& host, const char* dos_path, OwnFileStatus* why = nullptr);
  ~OutputFile();  // closes (a failure then goes unreported: call close())
  // False when the write failed (or an earlier one did).
  bool write(std::string_view bytes);
  // Work files, once written: what was written, from the first byte,
  // through the descriptor this run made the file with (whatever the name
  // holds now). Null when the buffered bytes cannot be written first.
  std::unique_ptr<InputFile> read_back();
  // The file written, with its size so far (after writing what is buffered).
  FileIdentity identity();
  // Flushes and closes; false when anything failed.
  bool close();

 private:
  OutputFile(Host& host, int fd) : host_(host), fd_(fd) {}
  // The DOS path opened on the host by `open`, which says why it refused.
  static std::unique_ptr<OutputFile> open_with(Host& host, const char* dos_path, OwnFileStatus* why,
                                               OwnFileStatus (*open)(Host&, const std::string&, int*));
  bool flush();
  Host& host_;  // every byte goes out through it
  int fd_;
  bool failed_ = false;
  std::string buf_;
};

// These three reach the host as the DOS view does (view_host.h).
// Deletes a file; true when no file is there afterwards (also when there was
// none). False for a directory, or when the file stays.
bool delete_file(const char* dos_path);
// True when a file (not a directory) exists at the path.
bool file_exists(const char* dos_path);
// True when the path names an existing directory.
bool dir_exists(const char* dos_path);

// A path split as DOS does: drive ("C:"), directory (with its trailing '\'),
// name, extension (with its dot). Separators '\' and '/'; never '.' inside a
// double-byte character.
struct PathParts {
  std::string drive, dir, name, ext;
};
PathParts split_path(std::string_view path);
std::string join_path(const PathParts& parts);

