/*
 * Runs one command line given as words, in the manner of a DOS command interpreter: it skips a
 * leading /c, separates redirections from words, prepares and applies the redirections, and starts
 * the program. Redirections are handled in order before anything starts, so a bad one stops the
 * command. The program goes first to program_start; only when that reports a failed start is the
 * host PATH searched. Failures found here give a message and status 1, otherwise the program's own
 * result is returned.
 */
#include <cstring>

#include "common/sjis.h"
#include "platform/console.h"
#include "platform/dosview/drives.h"
#include "platform/host_fs.h"
#include "platform/process/process.h"
#include "platform/process/spawn.h"

namespace {

struct Redirection {
  enum Kind { kIn, kOut, kAppend } kind;
  std::string target;
};

struct CommandLine {
  std::vector<std::string> words;
  std::vector<Redirection> redirections;
};

// Splits the words at '<', '>' and '>>' (outside double-byte characters);
// an operator takes the rest of its word, or the next word when nothing
// follows it. False when an operator has no file.
bool parse(const std::vector<std::string>& args, size_t first, CommandLine* cl) {
  for (size_t k = first; k < args.size(); ++k) {
    const std::string& w = args[k];
    std::string cur;
    size_t i = 0;
    while (i < w.size()) {
      char c = w[i];
      if (sjis_char_len(w, i) == 2) {
        cur.append(w, i, 2);
        i += 2;
        continue;
      }
      if (c != '<' && c != '>') {
        cur.push_back(c);
        ++i;
        continue;
      }
      // What stood before the operator is a word of its own: "DIR>>OUT" gives the word DIR and an
      // append to OUT.
      if (!cur.empty()) cl->words.push_back(std::move(cur));
      cur.clear();
      Redirection r{Redirection::kIn, std::string()};
      if (c == '>') r.kind = (i + 1 < w.size() && w[i + 1] == '>') ? Redirection::kAppend : Redirection::kOut;
      i += r.kind == Redirection::kAppend ? 2 : 1;
      size_t end = i;
      while (end < w.size() && w[end] != '<' && w[end] != '>') end += sjis_char_len(w, end);
      r.target = w.substr(i, end - i);
      i = end;
      if (r.target.empty()) {
        // No name follows in this word. Another operator directly behind, as in "><X", is an
        // error, and so is the end of the list; otherwise ">" then "OUT" takes OUT, and ++k keeps
        // it from being read again as a word.
        if (i < w.size() || k + 1 >= args.size()) return false;
        r.target = args[++k];
        if (r.target.find_first_of("<>") != std::string::npos) return false;
      }
      cl->redirections.push_back(std::move(r));
    }
    if (!cur.empty()) cl->words.push_back(std::move(cur));
  }
  return true;
}

void say(const char* text) { err_write(std::string(text) + "\n"); }

// The word as a host command on the host PATH: an executable file of exactly
// that name. Empty when there is none.
std::string host_command(Host& h, const std::string& word) {
  if (word.find('/') != std::string::npos || word.find('\\') != std::string::npos) return std::string();
  std::string path = h.env_get("PATH").value_or("");
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find(':', i);
    if (j == std::string::npos) j = path.size();
    std::string dir = path.substr(i, j - i);
    i = j + 1;
    // Empty and relative entries are skipped, so a command is not picked up from the working
    // folder through them.
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = host_join(dir, word);
    if (host_kind(h, candidate) == HostKind::kFile && host_executable(h, candidate)) return candidate;
  }
  return std::string();
}

}  // namespace

int interpreter_run(Host& h, const std::vector<std::string>& args) {
  size_t first = 0;
  if (!args.empty() && (args[0] == "/c" || args[0] == "/C")) first = 1;
  CommandLine cl;
  if (!parse(args, first, &cl)) {
    say("Syntax error");
    return 1;
  }
  StdRedirect redirect;
  for (const Redirection& r : cl.redirections) {
    std::string host;
    bool ok = dos_to_host(r.target, &host);
    if (r.kind == Redirection::kIn) {
      if (!ok || !redirect.input_from(h, host)) {
        say("File not found");
        return 1;
      }
    } else if (!ok || !redirect.output_to(h, host, r.kind == Redirection::kAppend)) {
      say("File creation error");
      return 1;
    }
  }
  // Redirections alone, as in ">NEW", were already handed to redirect above and end here with
  // success.
  if (cl.words.empty()) return 0;
  if (!redirect.apply()) {
    say("File creation error");
    return 1;
  }
  int result = program_start(h, cl.words);
  if (result != kStartFailed) return result;
  std::string host = host_command(h, cl.words[0]);
  // An empty host leaves result at kStartFailed, so a command not found and one that would not
  // start share the message below.
  if (!host.empty()) result = spawn_and_wait(h, host, cl.words);
  if (result == kStartFailed) {
    say("Bad command or file name");
    return 1;
  }
  return result;
}
