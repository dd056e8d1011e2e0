/*
 * Turns entries into lines of the list and gathers them in a buffer on the way to a file or to
 * standard output. A writer is used in order: open, then the header and entry lines, then finish,
 * which adds the trailer and empties the buffer. File and folder lines share one check, which
 * either writes and counts the entry or names it on standard error and counts it as left out. A
 * failed write to the file is remembered until finish reports it.
 */
#include "lister/list_output.h"

#include <cstdio>
#include <cstring>

#include "common/sjis.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

constexpr const char* kBareDirMark = " <DIR>";

// put() tests this after appending, so the buffer can pass it by one piece; open() reserves 4096
// bytes more to take that piece without growing.
constexpr size_t kFlushAt = 60 * 1024;
// What the driver takes for a path relative to the current directory when
// the line would otherwise start like a comment or with a blank.
constexpr const char* kHereDir = ".\\";

// Written straight to standard error, not through the list's buffer, so a message can appear ahead
// of list lines put earlier.
void message(char severity, const char* ident, const std::string& text, std::string_view path) {
  std::string line = "%KOLP-";
  line += severity;
  line += '-';
  line += ident;
  line += ", ";
  line += text;
  if (!path.empty()) {
    line += ": ";
    line.append(path.data(), path.size());
  }
  line += '\n';
  err_write(line);
}

// Matters only without a directory path, since the path then begins with the name itself: "#A.TXT"
// is listed as ".\#A.TXT".
bool needs_here_dir(const std::string& dir_path, std::string_view name) {
  return dir_path.empty() && !name.empty() && (name[0] == '#' || is_white(name[0]));
}

}  // namespace

void report_error(const char* ident, const std::string& text, std::string_view path) {
  message('E', ident, text, path);
}

void report_warning(const char* ident, const std::string& text, std::string_view path) {
  message('W', ident, text, path);
}

const char* name_problem(std::string_view name, bool is_dir) {
  if (name.find(kDirMark) != std::string_view::npos) return "name holds <DIR>";
  // Testing single bytes is enough for Shift-JIS names, as the second byte of a double-byte
  // character is never below 0x40.
  for (char c : name) {
    if (c == '\n' || c == '\r') return "name holds a line break";
  }
  // The driver drops blanks at the end of a line.
  if (!is_dir && !name.empty() && is_white(name.back())) return "name ends in a blank";
  return nullptr;
}

bool ListWriter::open(Host& host, const std::string& out_path) {
  buf_.reserve(kFlushAt + 4096);
  // file_ stays null here, which is what sends flush() and finish() to standard output.
  if (out_path.empty()) return true;
  file_ = OutputFile::create(host, out_path.c_str());
  return file_ != nullptr;
}

void ListWriter::header(const std::string& start_written) {
  if (!format_.head) return;
  put("Listing of ");
  put(start_written);
  put("\n");
}

bool ListWriter::file_line(const std::string& dir_path, std::string_view name, int64_t size, int64_t mtime) {
  return entry(dir_path, name, false, size, mtime);
}

bool ListWriter::dir_line(const std::string& dir_path, std::string_view name, int64_t mtime) {
  return entry(dir_path, name, true, 0, mtime);
}

bool ListWriter::entry(const std::string& dir_path, std::string_view name, bool is_dir, int64_t size,
                       int64_t mtime) {
  bool here = needs_here_dir(dir_path, name);
  size_t len = (here ? 2 : 0) + dir_path.size() + name.size();
  const char* why = len > kMaxListPath ? "path longer than 255 characters" : name_problem(name, is_dir);
  if (why != nullptr) {
    std::string path = (here ? kHereDir : "") + dir_path;
    path.append(name.data(), name.size());
    report_error("NOTLISTED", std::string(is_dir ? "not listed, nor anything in it, " : "not listed, ") + why, path);
    count_left_out();
    return false;
  }
  // A folder's bare line carries " <DIR>" too; the files below it may still fit.
  if (is_dir && format_.bare && len + std::strlen(kBareDirMark) > kMaxListPath) {
    // With a path of 250 bytes the mark makes 250 + 6 = 256, one too many, yet a file A inside
    // needs only 250 + 1 + 1 = 252. True is therefore returned, and the caller still descends.
    std::string path = (here ? kHereDir : "") + dir_path;
    path.append(name.data(), name.size());
    report_error("NOTLISTED", "folder not listed, its line would be longer than 255 characters", path);
    count_left_out();
    return true;
  }
  if (!format_.bare) {
    LocalDateTime t = clock_unix_to_local(mtime);
    char cols[128];
    if (is_dir) {
      std::snprintf(cols, sizeof cols, "%04d-%02d-%02d %02d:%02d  %12s  ", t.year, t.month, t.day, t.hour,
                    t.minute, kDirMark);
    } else {
      std::snprintf(cols, sizeof cols, "%04d-%02d-%02d %02d:%02d  %12lld  ", t.year, t.month, t.day, t.hour,
                    t.minute, static_cast<long long>(size));
    }
    put(cols);
  }
  if (here) put(kHereDir);
  put(dir_path);
  put(name);
  if (is_dir) {
    if (format_.bare) put(kBareDirMark);
    ++dirs_;
  } else {
    ++files_;
    bytes_ += size;
  }
  put("\n");
  return true;
}

bool ListWriter::finish() {
  if (format_.trail) {
    char line[128];
    std::snprintf(line, sizeof line, "%ld file(s), %lld bytes, %ld dir(s)\n", files_,
                  static_cast<long long>(bytes_), dirs_);
    put(line);
  }
  // Part of the trailer: a bare list holds entries only, and the exit code
  // says that some were left out.
  if (format_.trail && left_out_ > 0) {
    put(kLeftOutLine);
    put(std::to_string(left_out_));
    put("\n");
  }
  // Must come before failed_ is read, because this last write can fail too.
  flush();
  bool ok = !failed_;
  // close() stands first in the condition so that it runs even after a failed write.
  if (file_) ok = file_->close() && ok;
  else console_flush(ConsoleStream::kOut);
  if (!ok) report_error("WRITE", "the list could not be written completely");
  return ok;
}

void ListWriter::put(std::string_view bytes) {
  buf_.append(bytes.data(), bytes.size());
  if (buf_.size() >= kFlushAt) flush();
}

void ListWriter::flush() {
  if (buf_.empty()) return;
  if (file_) {
    // The buffer is emptied after a failure as well; failed_ is not reset, so a later good write
    // cannot hide the loss.
    if (!file_->write(buf_)) failed_ = true;
  } else {
    out_write(buf_);
  }
  buf_.clear();
}
