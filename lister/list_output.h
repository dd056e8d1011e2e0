// The list: one line per entry, to standard output or to the /OUT file.
//   bare (/BAT):  C:\WORK\A.TXT            C:\WORK\SUB <DIR>
//   readable:     2026-12-20 10:00          1234  C:\WORK\A.TXT
//                 2026-12-20 10:00         <DIR>  C:\WORK\SUB
// A header line per start (unless /NOHEAD) and a trailer
// with the counts (unless /NOTRAIL). A line that the backup driver could not
// read back as the same path is never written: such an entry is named on
// standard error and counted as left out instead. When anything was left
// out and a trailer is written, its last line is the comment "# left out: N".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/files.h"

constexpr size_t kMaxListPath = 255;   // longest path a list line may carry
constexpr const char* kDirMark = "<DIR>";
constexpr const char* kLeftOutLine = "# left out: ";

struct ListFormat {
  bool bare = false;
  bool head = true;
  bool trail = true;
};

class ListWriter {
 public:
  explicit ListWriter(const ListFormat& format) : format_(format) {}
  // out_path empty: standard output. False when the file cannot be created.
  bool open(Host& host, const std::string& out_path);

  void header(const std::string& start_written);
  // dir_path: the listed directory's path with its separator ("C:\WORK\"),
  // or empty. False (and reported) when the path cannot be carried.
  bool file_line(const std::string& dir_path, std::string_view name, int64_t size, int64_t mtime);
  bool dir_line(const std::string& dir_path, std::string_view name, int64_t mtime);
  // Trailer, flush, close. False when writing failed (reported).
  bool finish();

  // One entry named on standard error and not listed.
  void count_left_out() { ++left_out_; }
  long left_out() const { return left_out_; }
  long files() const { return files_; }
  long dirs() const { return dirs_; }

 private:
  bool entry(const std::string& dir_path, std::string_view name, bool is_dir, int64_t size, int64_t mtime);
  void put(std::string_view bytes);
  void flush();

  ListFormat format_;
  std::unique_ptr<OutputFile> file_;
  bool failed_ = false;
  std::string buf_;
  long files_ = 0;
  long dirs_ = 0;
  long left_out_ = 0;
  int64_t bytes_ = 0;
};

// Why a name cannot stand in a list line, or null when it can (the length of
// the whole path is checked when the line is written).
const char* name_problem(std::string_view name, bool is_dir);

// One error line on standard error: "%KOLP-E-IDENT, text" and, if given, the path.
void report_error(const char* ident, const std::string& text, std::string_view path = {});
void report_warning(const char* ident, const std::string& text, std::string_view path = {});
