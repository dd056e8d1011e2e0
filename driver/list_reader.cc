#include "driver/list_reader.h"

#include <cstring>

#include "common/sjis.h"
#include "config/line_file.h"

const char* const kLeftOutComment = "# left out: ";

namespace {

// Of a longer line only this much is kept: such a line is refused all the
// same, unless the rest is blanks, and only its start is shown.
constexpr size_t kKeptLineMax = 16 * kLineMax;

size_t first_non_blank(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && is_white(s[i])) ++i;
  return i;
}

void trim_end(std::string* s) {
  size_t n = s->size();
  while (n > 0 && is_white((*s)[n - 1])) --n;
  s->resize(n);
}

}  // namespace

std::optional<long> parse_left_out(const std::string& line) {
  size_t i = first_non_blank(line);
  size_t tag = std::strlen(kLeftOutComment);
  if (line.compare(i, tag, kLeftOutComment) != 0) return std::nullopt;
  i += tag;
  long n = 0;
  size_t digits = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
    if (n > 100000000L) return std::nullopt;  // no list is that long
    n = n * 10 + (line[i] - '0');
  }
  while (i < line.size() && is_white(line[i])) ++i;
  if (digits == 0 || i != line.size()) return std::nullopt;
  return n;
}

bool ListReader::open(Host& host, const std::string& dos_path) {
  close();
  path_ = dos_path;
  left_out_.reset();
  open_ = lf_open_own(host, &file_, path_.c_str(), nullptr) == 1;
  return open_;
}

void ListReader::close() {
  if (open_) lf_close(&file_);
  open_ = false;
}

ListLine ListReader::next(std::string* line) {
  if (!open_) return ListLine::kEnd;
  char piece[kLineBufferSize];
  for (;;) {
    if (!lf_next_piece(&file_, piece)) {
      return lf_read_failed(&file_) ? ListLine::kReadError : ListLine::kEnd;
    }
    *line = piece;
    // The rest of a long line, in further pieces: kept up to a point, and
    // beyond it only whether it held more than blanks.
    bool dropped_text = false;
    while (file_.line_cut) {
      if (!lf_next_piece(&file_, piece)) {
        if (lf_read_failed(&file_)) return ListLine::kReadError;
        break;
      }
      std::string rest = piece;
      if (line->size() + rest.size() <= kKeptLineMax) {
        *line += rest;
      } else if (first_non_blank(rest) < rest.size()) {
        dropped_text = true;
      }
    }
    trim_end(line);
    size_t start = first_non_blank(*line);
    if (start == line->size() && !dropped_text) continue;
    if (start < line->size() && (*line)[start] == '#') {
      if (std::optional<long> n = parse_left_out(*line)) left_out_ = n;
      continue;
    }
    if (dropped_text || line->size() > kLineMax) return ListLine::kTooLong;
    return ListLine::kEntry;
  }
}
