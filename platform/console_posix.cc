// One file though long: the two streams, the decisions made for them and
// their buffers share one lock and one set of helpers.
#include "platform/console.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>

#include "common/cp932.h"
#include "common/sjis.h"
#include "platform/host_posix.h"

namespace {

constexpr size_t kOutBufferMax = 8192;

struct Stream {
  explicit Stream(int f) : fd(f) {}
  int fd;
  bool decided = false;
  bool convert = false;
  bool strip_colour = false;
  std::string buf;
  std::string colour_pending;  // the start of a colour sequence cut by a write
  std::string pending;  // a lead byte whose trail byte has not come yet
};

std::mutex& console_mutex() {
  static std::mutex m;
  return m;
}

// What the console asks the host (the environment, whether a stream is a
// terminal), set by console_init; the real host before it. The decisions
// from it are made once per program, on first use, under console_mutex.
struct Decisions {
  Host* host = nullptr;
  int utf8 = -1;      // -1: not decided yet
  int english = -1;
};

Decisions& decisions() {
  static Decisions d;
  return d;
}

Host& console_host() {
  Host* h = decisions().host;
  return h ? *h : posix_host();
}

// A variable as the console's host has it; empty when unset.
std::string variable(const char* name) { return console_host().env_get(name).value_or(""); }

Stream& stream(ConsoleStream s) {
  static Stream out(1);
  static Stream err(2);
  return s == ConsoleStream::kOut ? out : err;
}

// The variables that choose the character set, strongest first; the first
// one set to a non-empty value decides.
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
constexpr const char* kNoColourVariable = "NO_COLOR";

bool names_utf8(const char* value) {
  // Whether or not the host has that locale installed: the terminal does.
  for (const char* p = value; *p; ++p) {
    if (strncasecmp(p, "utf-8", 5) == 0 || strncasecmp(p, "utf8", 4) == 0) return true;
  }
  return false;
}

bool locale_is_utf8_locked() {
  int& utf8 = decisions().utf8;
  if (utf8 < 0) {
    utf8 = 0;
    for (const char* name : kLocaleVariables) {
      const std::string v = variable(name);
      if (!v.empty()) {
        utf8 = names_utf8(v.c_str()) ? 1 : 0;
        break;
      }
    }
  }
  return utf8 == 1;
}

// The variables that choose the language, strongest first.
constexpr const char* kLanguageVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// The locale name without its ".charset" and "@modifier".
std::string locale_base(const char* value) {
  std::string base(value);
  size_t cut = base.find_first_of(".@");
  if (cut != std::string::npos) base.resize(cut);
  return base;
}

bool keeps_japanese(const char* value) {
  const std::string base = locale_base(value);
  if (base == "C" || base == "POSIX") return true;
  return base == "ja" || base.compare(0, 3, "ja_") == 0;
}

bool english_locked() {
  int& english = decisions().english;
  if (english < 0) {
    std::optional<std::string> v[3];
    for (int i = 0; i < 3; ++i) v[i] = console_host().env_get(kLanguageVariables[i]);
    auto c = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
    english = messages_in_english_for(c(v[0]), c(v[1]), c(v[2])) ? 1 : 0;
  }
  return english == 1;
}

bool colour_refused() { return !variable(kNoColourVariable).empty(); }

// Length of the colour sequence ESC [ digits-and-semicolons m at text[i],
// 0 when there is none, or kIncomplete when the text ends inside one.
constexpr size_t kIncomplete = static_cast<size_t>(-1);
size_t colour_sequence_at(std::string_view text, size_t i) {
  size_t j = i + 1;
  if (j == text.size()) return kIncomplete;
  if (text[j] != '[') return 0;
  for (++j; j < text.size(); ++j) {
    char c = text[j];
    if (c == 'm') return j + 1 - i;
    if (!((c >= '0' && c <= '9') || c == ';')) return 0;
  }
  return kIncomplete;
}

void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    done += static_cast<size_t>(n);
  }
}

void flush_locked(Stream& st) {
  if (st.buf.empty()) return;
  write_all(st.fd, st.buf);
  st.buf.clear();
}

// Appends cp932 bytes as UTF-8; a byte sequence without a mapping shows as '?'.
void append_converted(Stream& st, std::string_view bytes) {
  std::string text = st.pending;
  text.append(bytes.data(), bytes.size());
  st.pending.clear();
  size_t end = text.size();
  // Keep a final lone lead byte until its trail byte arrives.
  if (end > 0 && sjis_class_at(text.c_str(), end - 1) == SJIS_LEAD) {
    st.pending = text.substr(end - 1);
    --end;
  }
  std::string_view rest(text.data(), end);
  std::string piece;
  size_t bad = 0;
  while (!cp932_to_utf8(rest, &piece, &bad)) {
    st.buf += piece;
    st.buf.push_back('?');
    size_t skip = sjis_char_len(rest, bad) == 2 && is_trail_byte(rest[bad + 1]) ? 2 : 1;
    rest.remove_prefix(bad + skip);
  }
  st.buf += piece;
}

// The bytes without colour sequences; ESC is never part of a double-byte
// character, so the bytes can be searched for it directly.
std::string without_colour(Stream& st, std::string_view bytes) {
  std::string text = st.colour_pending;
  text.append(bytes.data(), bytes.size());
  st.colour_pending.clear();
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t esc = text.find('\x1b', i);
    if (esc == std::string::npos) {
      out.append(text, i, std::string::npos);
      break;
    }
    out.append(text, i, esc - i);
    size_t len = colour_sequence_at(text, esc);
    if (len == kIncomplete) {
      st.colour_pending = text.substr(esc);
      break;
    }
    if (len == 0) {
      out.push_back(text[esc]);
      i = esc + 1;
    } else {
      i = esc + len;
    }
  }
  return out;
}

void append_bytes(Stream& st, std::string_view bytes) {
  if (st.convert) append_converted(st, bytes);
  else st.buf.append(bytes.data(), bytes.size());
}

void flush_all_at_exit() {
  std::lock_guard<std::mutex> lock(console_mutex());
  for (ConsoleStream s : {ConsoleStream::kOut, ConsoleStream::kErr}) {
    Stream& st = stream(s);
    if (!st.colour_pending.empty()) {
      // Never completed, so no colour: the bytes as they were.
      std::string rest;
      rest.swap(st.colour_pending);
      append_bytes(st, rest);
    }
    if (!st.pending.empty()) {
      st.buf += st.convert ? std::string("?") : st.pending;
      st.pending.clear();
    }
    flush_locked(st);
  }
}

void decide(Stream& st) {
  if (st.decided) return;
  st.decided = true;
  const bool terminal = console_host().isatty(st.fd);
  // Standard error holds messages only; standard output may carry a list
  // that another program reads, so its bytes follow the terminal rule alone.
  const bool english_messages = st.fd == 2 && english_locked();
  st.convert = (terminal && locale_is_utf8_locked()) || english_messages;
  st.strip_colour = !terminal || colour_refused();
  static bool registered = false;
  if (!registered) {
    registered = true;
    atexit(flush_all_at_exit);
  }
}

}  // namespace

void console_write(ConsoleStream s, std::string_view cp932_bytes) {
  std::lock_guard<std::mutex> lock(console_mutex());
  Stream& st = stream(s);
  decide(st);
  if (st.strip_colour && (!st.colour_pending.empty() || cp932_bytes.find('\x1b') != std::string_view::npos)) {
    append_bytes(st, without_colour(st, cp932_bytes));
  } else {
    append_bytes(st, cp932_bytes);
  }
  if (st.buf.size() >= kOutBufferMax) flush_locked(st);
}

void console_flush(ConsoleStream s) {
  std::lock_guard<std::mutex> lock(console_mutex());
  flush_locked(stream(s));
}

void console_init(Host& host) {
  std::lock_guard<std::mutex> lock(console_mutex());
  for (ConsoleStream s : {ConsoleStream::kOut, ConsoleStream::kErr}) {
    Stream& st = stream(s);
    flush_locked(st);  // what is written stays as it was decided
    st.decided = false;
  }
  Decisions& d = decisions();
  d = Decisions();
  d.host = &host;
}

void console_forget_host(const Host& host) {
  std::lock_guard<std::mutex> lock(console_mutex());
  if (decisions().host == &host) decisions().host = nullptr;
}

bool messages_in_english() {
  std::lock_guard<std::mutex> lock(console_mutex());
  return english_locked();
}

bool console_is_terminal(ConsoleStream s) {
  std::lock_guard<std::mutex> lock(console_mutex());
  return console_host().isatty(s == ConsoleStream::kOut ? 1 : 2);
}

int console_columns(ConsoleStream s) {
  struct winsize ws;
  if (::ioctl(s == ConsoleStream::kOut ? 1 : 2, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

void console_write_host(ConsoleStream s, std::string_view host_bytes) {
  std::lock_guard<std::mutex> lock(console_mutex());
  Stream& st = stream(s);
  decide(st);
  if (!st.pending.empty()) {
    st.buf += st.convert ? std::string("?") : st.pending;
    st.pending.clear();
  }
  st.buf.append(host_bytes.data(), host_bytes.size());
  if (st.buf.size() >= kOutBufferMax) flush_locked(st);
}

bool messages_in_english_for(const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* v : {lc_all, lc_messages, lang}) {
    if (v && *v) return !keeps_japanese(v);
  }
  return false;
}
