#include "config/line_file.h"

#include <cstring>
#include <string>
#include <utility>

#include "common/sjis.h"

namespace {

void reset_reading(LineFile* file) {
  file->pushback[0] = '\0';
  file->pushback_pending = 0;
  file->line_cut = 0;
  file->line_rest = 0;
  file->ahead.clear();
  file->ahead_pending = false;
  file->rest_follows = false;
}

bool read_piece(LineFile* file, std::string* piece) {
  if (file->ahead_pending) {
    *piece = std::move(file->ahead);
    // A moved-from string may still hold text, so it is emptied.
    file->ahead.clear();
    file->ahead_pending = false;
    return true;
  }
  if (!file->input) return false;
  return file->input->read_line(piece, kLineMax);
}

bool is_significant(const char* line) {
  while (is_white(*line)) ++line;
  return *line != '\0' && *line != '#';
}

void copy_line(char* dst, const char* src) {
  size_t n = std::strlen(src);
  // The clamp keeps text and end mark within 256 bytes, the size of the smallest buffer copied
  // into.
  if (n > kLineMax) n = kLineMax;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

namespace {

void start_open(LineFile* file, const char* path) {
  file->path = path;
  file->input.reset();
  file->output.reset();
  reset_reading(file);
  file->open_status = OwnFileStatus::kFailed;
  file->identity = FileIdentity();
}

}  // namespace

int lf_open(Host& host, LineFile* file, const char* path, const char* mode) {
  start_open(file, path);
  if (path == nullptr || mode == nullptr || std::strcmp(mode, "r") != 0) return 0;
  file->input = InputFile::open(host, path);
  if (file->input) file->open_status = OwnFileStatus::kOk;
  return file->input ? 1 : 0;
}

int lf_open_write(Host& host, LineFile* file, const char* path, const char* mode) {
  start_open(file, path);
  if (path == nullptr || mode == nullptr) return 0;
  if (std::strcmp(mode, "w") == 0 || std::strcmp(mode, "wx") == 0) {
    file->output = mode[1] == 'x' ? OutputFile::create_work(host, path, &file->open_status)
                                  : OutputFile::create(host, path, &file->open_status);
    if (file->output) file->identity = file->output->identity();
    return file->output ? 1 : 0;
  }
  return 0;
}

int lf_open_own(Host& host, LineFile* file, const char* path, const FileIdentity* expect) {
  file->path = path;
  file->input.reset();
  file->output.reset();
  reset_reading(file);
  file->open_status = OwnFileStatus::kFailed;
  if (path == nullptr) return 0;
  file->input = InputFile::open_own(host, path, expect, true, &file->open_status);
  return file->input ? 1 : 0;
}

int lf_close(LineFile* file) {
  bool ok = true;
  file->input.reset();
  if (file->output) {
    FileIdentity id = file->output->identity();
    if (id.known) file->identity = id;
    ok = file->output->close();
    file->output.reset();
  }
  reset_reading(file);
  return ok ? 1 : 0;
}

void lf_unread(LineFile* file, const char* line) {
  copy_line(file->pushback, line);
  file->pushback_pending = 1;
}

namespace {

// The next piece; with significant_only, blank and comment lines are passed over.
int next_piece(LineFile* file, char* buf, bool significant_only) {
  if (file->pushback_pending) {
    // As it was given, without the significance test; the flags still
    // describe this line, which the last read returned.
    copy_line(buf, file->pushback);
    file->pushback[0] = '\0';
    file->pushback_pending = 0;
    return 1;
  }
  std::string& piece = file->piece;
  while (read_piece(file, &piece)) {
    bool rest = file->rest_follows;
    bool has_end = !piece.empty() && piece.back() == '\n';
    if (has_end) piece.pop_back();
    bool cut = false;
    if (!has_end && piece.size() >= kLineMax && file->input) {
      // Only a look at the next piece tells a cut line from one that ends
      // exactly here (its line end, or the end of the file, comes next).
      std::string next;
      if (file->input->read_line(&next, kLineMax) && next != "\n") {
        file->ahead = std::move(next);
        file->ahead_pending = true;
        cut = true;
      }
    }
    file->rest_follows = cut;
    if (!significant_only || is_significant(piece.c_str())) {
      copy_line(buf, piece.c_str());
      file->line_cut = cut ? 1 : 0;
      file->line_rest = rest ? 1 : 0;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int lf_next_line(LineFile* file, char* buf) { return next_piece(file, buf, true); }

int lf_next_piece(LineFile* file, char* buf) { return next_piece(file, buf, false); }

int lf_read_failed(const LineFile* file) { return file->input && file->input->error() ? 1 : 0; }

int lf_write_line(LineFile* file, const char* text, uint8_t add_line_end) {
  if (!file->output || text == nullptr) return 0;
  // Both go into the stream's buffer: one write when it is full.
  bool ok = file->output->write(text);
  if (ok && add_line_end == 1) ok = file->output->write("\n");
  return ok ? 1 : 0;
}
