/*
 * Reads a command line strictly from left to right: one command letter, switch words, the archive
 * name, then the remaining words. parse_command_line resets the result and fills it in place;
 * parse_switch_word cuts each switch word into letters with an optional digit, and set_switch
 * applies them one at a time. The first fault ends the parse with a message in *why, and the
 * result then keeps whatever was set before it. Path scans step by whole Shift-JIS characters,
 * because a trail byte can equal a backslash.
 */
#include "archiver/switches.h"

#include <cctype>

#include "common/sjis.h"

namespace {

// `digit` is -1 when the letter carries none. That counts as on and passes the upper-bound tests,
// so "-x" acts like "-x1" and only an explicit 0 switches off.
bool set_switch(char letter, int digit, LhaSwitches* o, std::string* why, const std::string& word) {
  auto fail = [&](const std::string& what) {
    *why = what + " in switch word \"" + word + "\"";
    return false;
  };
  bool on = digit != 0;
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'x':
      if (digit > 2) return fail("unknown digit for -x");
      o->store_dirs = on;
      return true;
    case 'r':
      if (digit == 1 || digit > 2) return fail("only -r, -r2 and -r0 are known");
      o->recurse = on;
      return true;
    case 'z':
      if (digit > 1) return fail("unknown digit for -z");
      o->store_only = on;
      return true;
    case 'n':
      if (digit > 1) return fail("unknown digit for -n");
      o->no_progress = on;
      return true;
    case 'v':
      if (digit > 1) return fail("unknown digit for -v");
      o->show_dos_names = on;
      return true;
    case 'o':
      // No default here: a bare "-o" arrives as -1 and ends in the error branch. With several -o
      // switches the last one wins.
      if (digit == 5) o->method = "-lh5-";
      else if (digit == 6) o->method = "-lh6-";
      else if (digit == 7) o->method = "-lh7-";
      else return fail("-o needs 5, 6 or 7");
      return true;
    default:
      return fail(std::string("unknown switch -") + letter);
  }
}

bool parse_switch_word(const std::string& word, LhaSwitches* o, std::string* why) {
  if (word.size() < 2) {
    *why = "empty switch word \"-\"";
    return false;
  }
  for (size_t i = 1; i < word.size();) {
    char letter = word[i++];
    if (!std::isalpha(static_cast<unsigned char>(letter))) {
      *why = "switch letter expected in \"" + word + "\"";
      return false;
    }
    // At most one digit belongs to a letter. In "-x10" the 1 goes to x, and the 0 is then refused
    // as a missing letter.
    int digit = -1;
    if (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) digit = word[i++] - '0';
    if (!set_switch(letter, digit, o, why, word)) return false;
  }
  return true;
}

// `last` is the start of the final character. It equals size() - 1 only when that character is a
// single byte, so a two-byte character ending in 0x5C does not count as a separator.
bool ends_with_dir_separator(const std::string& w) {
  if (w.empty()) return false;
  size_t last = 0;
  for (size_t i = 0; i < w.size(); i += sjis_char_len(w, i)) last = i;
  char c = w[last];
  return last == w.size() - 1 && (c == '\\' || c == '/' || c == ':');
}

}  // namespace

std::string with_archive_extension(const std::string& dos_path) {
  size_t start = 0;
  bool dot = false;
  for (size_t i = 0; i < dos_path.size();) {
    char c = dos_path[i];
    size_t n = sjis_char_len(dos_path, i);
    if (n == 1 && (c == '\\' || c == '/' || c == ':')) {
      // A new component begins, so a dot seen in a directory name no longer counts: "A.B\UPDATE"
      // still gets the extension.
      start = i + 1;
      dot = false;
    } else if (n == 1 && c == '.') {
      dot = true;
    }
    i += n;
  }
  // An empty last component, as in "C:\" or an empty path, is returned unchanged.
  if (dot || start == dos_path.size()) return dos_path;
  return dos_path + ".LZH";
}

bool parse_command_line(const std::vector<std::string>& args, LhaSwitches* o, std::string* why) {
  *o = LhaSwitches();
  if (args.empty()) {
    *why = "no command";
    return false;
  }
  const std::string& cmd = args[0];
  if (cmd.size() != 1) {
    *why = "unknown command \"" + cmd + "\"";
    return false;
  }
  switch (std::tolower(static_cast<unsigned char>(cmd[0]))) {
    case 'a': o->command = Command::kAdd; break;
    case 'l': o->command = Command::kList; break;
    case 't': o->command = Command::kVerify; break;
    case 'x': o->command = Command::kExtract; break;
    case 'e': o->command = Command::kExtractFlat; break;
    default:
      *why = "unknown command \"" + cmd + "\"";
      return false;
  }
  size_t i = 1;
  for (; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i) {
    if (!parse_switch_word(args[i], o, why)) return false;
  }
  // Empty words before the archive name are skipped. Switch parsing is over by then, so a later
  // word beginning with '-' is taken as the archive name.
  for (; i < args.size() && args[i].empty(); ++i) {
  }
  if (i >= args.size()) {
    *why = "no archive name";
    return false;
  }
  o->archive = with_archive_extension(args[i++]);
  bool extracting = o->command == Command::kExtract || o->command == Command::kExtractFlat;
  for (; i < args.size(); ++i) {
    const std::string& w = args[i];
    if (w.empty()) continue;
    // Only "a" treats '@' specially; for the other commands such a word is an ordinary name.
    if (o->command == Command::kAdd && w[0] == '@') {
      if (w.size() == 1) {
        *why = "\"@\" without a response file name";
        return false;
      }
      o->response_files.push_back(w.substr(1));
    } else if (extracting && o->target_dir.empty() && o->names.empty() && ends_with_dir_separator(w)) {
      // Only the first non-empty word after the archive can become the target; once a name or a
      // target is stored, "DIR\" is kept as a name.
      o->target_dir = w;
    } else {
      o->names.push_back(w);
    }
  }
  return true;
}
