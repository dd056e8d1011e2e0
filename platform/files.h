// Text files and file operations on DOS paths. Reading takes LF or CR LF as
// the line end; writing ends lines with LF. Files are created or truncated
// without following a symbolic link at the last component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class InputFile {
 public:
  // Null when the file cannot be opened for reading (or is a directory).
  static std::unique_ptr<InputFile> open(const char* dos_path);
  ~InputFile();
  // Reads one piece of a line: bytes up to and including the next '\n', at
  // most `max` bytes. A CR right before the LF is dropped. False at end of
  // file with nothing read, or on a read error (then error() is true).
  bool read_line(std::string* out, size_t max);
  bool error() const { return error_; }

 private:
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
  // component. Null when it cannot be created.
  static std::unique_ptr<OutputFile> create(const char* dos_path);
  ~OutputFile();  // closes (a failure then goes unreported: call close())
  // False when the write failed (or an earlier one did).
  bool write(std::string_view bytes);
  // Flushes and closes; false when anything failed.
  bool close();

 private:
  OutputFile(int fd) : fd_(fd) {}
  bool flush();
  int fd_;
  bool failed_ = false;
  std::string buf_;
};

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

// Test hook: the next `count`-th OutputFile::write (1 = the next one) fails.
// 0 turns it off. Lets tests inject one failure at a time.
void files_fail_write_after(int count);
