#include "driver/list_reader.h"

#include <cstring>

#include "common/sjis.h"
#include "config/line_file.h"

const char* const kLeftOutComment = "# left out: ";

namespace {

// Reading stops keeping bytes here: such a line is refused all the same,
// and only its start is shown.
constexpr size_t kKeptLineMax = 4096;
constexpr size_t kPieceMax = 4096;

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

bool ListReader::open(const std::string& dos_path) {
  input_ = InputFile::open(dos_path.c_str());
  left_out_.reset();
  return input_ != nullptr;
}

ListLine ListReader::next(std::string* line) {
  if (!input_) return ListLine::kEnd;
  for (;;) {
    line->clear();
    std::string piece;
    bool any = false;
    bool dropped_text = false;  // beyond what is kept, more than blanks
    while (input_->read_line(&piece, kPieceMax)) {
      any = true;
      bool ends = !piece.empty() && piece.back() == '\n';
      if (ends) piece.pop_back();
      size_t room = kKeptLineMax - line->size();
      line->append(piece, 0, room);
      if (piece.size() > room && first_non_blank(piece.substr(room)) < piece.size() - room) {
        dropped_text = true;
      }
      if (ends) break;
    }
    if (input_->error()) return ListLine::kReadError;
    if (!any) return ListLine::kEnd;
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
