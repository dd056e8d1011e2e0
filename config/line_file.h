// Text files read line by line (significant lines only, one line of
// pushback) or written line by line. Lines end in LF or CR LF on input; a
// line longer than kLineMax characters arrives in pieces of kLineMax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/files.h"

constexpr size_t kLineMax = 255;                  // characters of one line piece
constexpr size_t kLineBufferSize = kLineMax + 1;  // every buffer given to lf_next_line
constexpr size_t kPushbackSize = 257;

struct LineFile {
  const char* path = nullptr;  // the caller's text; must outlive the record
  char pushback[kPushbackSize] = {};
  uint8_t pushback_pending = 0;
  // Set by lf_next_line: line_cut when the line returned stopped at kLineMax
  // and the rest of it follows as further pieces; line_rest when the line
  // returned is such a further piece. Readers that must not act on half a
  // line look at these.
  uint8_t line_cut = 0;
  uint8_t line_rest = 0;
  std::unique_ptr<InputFile> input;    // mode "r"
  std::unique_ptr<OutputFile> output;  // mode "w"
  // A piece read ahead to learn whether the previous one was cut.
  std::string ahead;
  bool ahead_pending = false;
  bool rest_follows = false;  // the last piece read had no line end
  std::string piece;          // the piece being read (its storage kept from line to line)
  // Why the last lf_open or lf_open_own failed (kOk after a success).
  OwnFileStatus open_status = OwnFileStatus::kOk;
  // Mode "wx": the file made, with its size when lf_close wrote it all.
  FileIdentity identity;
};

// mode "r" (read). 1 open, 0 not (no stream kept, nothing printed; the
// reason in open_status).
int lf_open(Host& host, LineFile* file, const char* path, const char* mode);
// mode "w" (create or truncate; never another user's file nor anything but
// a plain file, see OutputFile::create), or "wx": an intermediate file of
// this run, made new with mode 0600 (an earlier one of the running user's is
// replaced; anything else there fails the open, see create_work_file). The
// bytes go out through `host`. 1 open, 0 not, as lf_open.
int lf_open_write(Host& host, LineFile* file, const char* path, const char* mode);
// Opens for reading only a file that no one but the running user can have
// written (see InputFile::open_own): an intermediate file a child of this
// run wrote, or one an earlier run left. With `expect` known (identity of a
// "wx" file): only that very file, of that size. 1 open, 0 not (reason in
// open_status).
int lf_open_own(Host& host, LineFile* file, const char* path, const FileIdentity* expect);
// Closes the stream. 1, or 0 when buffered writes failed at the close (a full
// disk must not pass for success).
int lf_close(LineFile* file);
// The next lf_next_line returns a copy of `line` (a line it returned, so at
// most kLineMax characters; a longer text is kept to kLineMax). A second
// unread replaces the first.
void lf_unread(LineFile* file, const char* line);
// 1 with the next significant line in buf (kLineBufferSize bytes): not empty,
// not only white space, first non-blank character not '#'; leading white
// space kept, line end removed. 0 at the end of the file or on a read error.
int lf_next_line(LineFile* file, char* buf);
// As lf_next_line, but every piece as it is, blank and comment lines too
// (a reader that must see comments, or judge a whole line by its pieces).
int lf_next_piece(LineFile* file, char* buf);
// 1 when reading has met a read error (after lf_next_line or lf_next_piece
// returned 0: the file did not end, it failed).
int lf_read_failed(const LineFile* file);
// Writes text and, when add_line_end is 1, a line end. 1, or 0 when the write
// failed (or an earlier one did).
int lf_write_line(LineFile* file, const char* text, uint8_t add_line_end);
