// Reads the lister's list: one path per line, blank lines and '#' comment
// lines passed over. A line may be longer than kLineMax only by blanks at
// its end, which are trimmed as from every line. The comment
// "# left out: N" says how many entries the lister could not list.
#pragma once

#include <optional>
#include <string>

#include "config/line_file.h"

extern const char* const kLeftOutComment;  // "# left out: "

enum class ListLine {
  kEntry,    // *line: the path, trailing blanks trimmed, leading ones kept
  kTooLong,  // *line: its start; longer than kLineMax after trimming
  kEnd,
  kReadError,
};

class ListReader {
 public:
  ListReader() = default;
  ~ListReader() { close(); }
  ListReader(const ListReader&) = delete;
  ListReader& operator=(const ListReader&) = delete;

  // False when the list cannot be opened, or is not one that only the
  // running user can have written (open_status says which).
  bool open(Host& host, const std::string& dos_path);
  OwnFileStatus open_status() const { return file_.open_status; }
  void close();
  ListLine next(std::string* line);
  // N from the last "# left out: N" comment read so far.
  std::optional<long> left_out() const { return left_out_; }

 private:
  std::string path_;  // the record refers to it
  LineFile file_;
  bool open_ = false;
  std::optional<long> left_out_;
};

// N of a "# left out: N" line (leading blanks allowed), nullopt otherwise.
std::optional<long> parse_left_out(const std::string& line);
