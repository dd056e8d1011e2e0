#include "platform/console.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "common/cp932.h"
#include "common/sjis.h"

namespace {

constexpr size_t kOutBufferMax = 8192;

struct Stream {
  explicit Stream(int f) : fd(f) {}
  int fd;
  bool decided = false;
  bool convert = false;
  std::string buf;
  std::string pending;  // a lead byte whose trail byte has not come yet
};

std::mutex& console_mutex() {
  static std::mutex m;
  return m;
}

Stream& stream(ConsoleStream s) {
  static Stream out(1);
  static Stream err(2);
  return s == ConsoleStream::kOut ? out : err;
}

bool locale_is_utf8() {
  static const bool utf8 = [] {
    const char* old = setlocale(LC_CTYPE, nullptr);
    std::string saved = old ? old : "C";
    bool yes = false;
    if (setlocale(LC_CTYPE, "")) {
      const char* cs = nl_langinfo(CODESET);
      yes = cs && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "utf8") == 0);
    }
    setlocale(LC_CTYPE, saved.c_str());
    return yes;
  }();
  return utf8;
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
    size_t skip = is_lead_byte(rest[bad]) && bad + 1 < rest.size() && is_trail_byte(rest[bad + 1]) ? 2 : 1;
    rest.remove_prefix(bad + skip);
  }
  st.buf += piece;
}

void flush_all_at_exit() {
  std::lock_guard<std::mutex> lock(console_mutex());
  for (ConsoleStream s : {ConsoleStream::kOut, ConsoleStream::kErr}) {
    Stream& st = stream(s);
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
  st.convert = ::isatty(st.fd) && locale_is_utf8();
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
  if (st.convert) append_converted(st, cp932_bytes);
  else st.buf.append(cp932_bytes.data(), cp932_bytes.size());
  if (st.buf.size() >= kOutBufferMax) flush_locked(st);
}

void console_flush(ConsoleStream s) {
  std::lock_guard<std::mutex> lock(console_mutex());
  flush_locked(stream(s));
}

bool console_is_terminal(ConsoleStream s) {
  return ::isatty(s == ConsoleStream::kOut ? 1 : 2) == 1;
}

void console_force_conversion(ConsoleStream s, bool convert) {
  std::lock_guard<std::mutex> lock(console_mutex());
  Stream& st = stream(s);
  decide(st);
  st.convert = convert;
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
