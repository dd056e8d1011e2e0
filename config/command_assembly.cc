#include "config/command_assembly.h"

#include <cstring>
#include <string>

#include "cli/status.h"
#include "common/sjis.h"
#include "config/sections.h"
#include "platform/files/files.h"

namespace {

constexpr char kOverflowFacility[] = "ZARBEL";

}  // namespace

std::string program_base_name(const char* argv0) {
  if (argv0 == nullptr) return "";
  std::string name = split_path(argv0).name;
  to_upper_sjis(name.c_str(), name.data());
  size_t n = 0;
  while (n < name.size()) {
    size_t width = sjis_char_len(name, n);
    if (n + width > kBaseNameMax) break;
    n += width;
  }
  name.resize(n);
  return name;
}

int read_option_lines(LineFile* file, CommandText* text) {
  char line[kLineBufferSize];
  while (lf_next_line(file, line)) {
    if (file->line_rest) continue;  // its line was judged by its start
    if (line[0] == '[') {
      lf_unread(file, line);
      return 1;
    }
    if (line[0] != '/') continue;
    char* comment = std::strchr(line, '#');
    // A cut line is still usable if its '#' was read, since only comment text is then lost.
    if (file->line_cut && comment == nullptr) {
      text->mark_overflowed();
      continue;
    }
    if (comment != nullptr) *comment = '\0';
    // Neither '#' nor white space is a valid trail byte, so these cuts leave double-byte
    // characters whole.
    size_t n = std::strlen(line);
    while (n > 0 && is_white(line[n - 1])) --n;
    std::string piece(line, n);
    piece += ' ';
    text->append(piece);
  }
  return 0;
}

int read_command_file(Host& host, const char* base_name, const char* file_name, CommandText* text) {
  LineFile file;
  if (!lf_open(host, &file, file_name, "r")) {
    report_status(STS_NOTOPEND, base_name, 1, file_name);
    return 0;
  }
  bool header_seen = false;
  char line[kLineBufferSize];
  while (lf_next_line(&file, line)) {
    if (line[0] == '[' && !file.line_rest) {
      header_seen = true;
      if (section_matches(line + 1, base_name)) {
        read_option_lines(&file, text);
        break;
      }
      continue;  // another program's section
    }
    if (header_seen) continue;
    // No header first: the lines above the first header are ours.
    lf_unread(&file, line);
    read_option_lines(&file, text);
    break;
  }
  lf_close(&file);
  return 1;
}

int assemble_command_text(Host& host, int argc, char** argv, CommandText* text) {
  std::string base = program_base_name(argc > 0 ? argv[0] : nullptr);
  text->append(" ");
  for (int i = 1; i < argc && !text->overflowed(); ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    if (arg[0] == '@') {
      if (!read_command_file(host, base.c_str(), arg + 1, text)) return 0;
    } else {
      std::string piece(arg);
      piece += ' ';
      text->append(piece);
    }
  }
  if (text->overflowed()) {
    report_status(STS_OVER, kOverflowFacility, 0);
    return 0;
  }
  return 1;
}
