/*
 * Keeps a progress line on the terminal, prints other lines around it and sums up the run. The
 * work reports to a Progress through member, add_partial and add_to_do; its ticker thread redraws
 * through ProgressLine, which asks the active Progress for its text. A second thread may read the
 * archive's headers meanwhile to find the totals. ProgressLine's mutex guards the terminal line,
 * while Progress::mu_ guards the stop flag. stop ends both threads before the line is removed, and
 * summary calls it before printing.
 */
#include "archiver/progress.h"

#include <cstdio>

#include "lzh/archive_reader.h"
#include "lzh/member_name.h"
#include "archiver/messages.h"
#include "platform/dosview/drives.h"

namespace {

// Often enough that a rate and a time left look alive, rarely enough to
// cost nothing beside the work.
constexpr std::chrono::milliseconds kRedrawEvery{250};
// Back to the first column, then the terminal sequence that erases to the end of the line.
constexpr const char* kClearLine = "\r\x1b[K";
constexpr double kKilo = 1000.0;

}  // namespace

// The one progress line of the process and the lock that every line
// written beside it takes.
struct ProgressLine {
  std::mutex mu;
  Progress* active = nullptr;
  bool drawn = false;

  static ProgressLine& get() {
    static ProgressLine l;
    return l;
  }
  // Under mu.
  void clear() {
    // With nothing drawn no escape sequence is written, which keeps them out of an error stream
    // that is not a terminal.
    if (!drawn) return;
    console_write(ConsoleStream::kErr, kClearLine);
    console_flush(ConsoleStream::kErr);
    drawn = false;
  }
  // Call under mu. line_text runs with the lock held, so it must not print through print_line,
  // which would wait for the same lock forever.
  void draw() {
    if (!active) return;
    std::string text = active->line_text();
    // One line, or the next redraw lands below it.
    int cols = console_columns(ConsoleStream::kErr);
    // Leaves the last column free: at 80 columns a text of 80 bytes is cut to 79.
    if (cols > 1 && text.size() >= static_cast<size_t>(cols)) text.resize(static_cast<size_t>(cols - 1));
    console_write(ConsoleStream::kErr, "\r" + text + "\x1b[K");
    console_flush(ConsoleStream::kErr);
    drawn = true;
  }
};

// Clearing, writing and redrawing happen under one lock, so the ticker cannot draw in between.
void print_line(ConsoleStream s, std::string_view line) {
  ProgressLine& pl = ProgressLine::get();
  std::lock_guard<std::mutex> lock(pl.mu);
  const bool redraw = pl.drawn;
  pl.clear();
  console_write(s, std::string(line) + "\n");
  console_flush(s);
  if (redraw) pl.draw();
}

// An empty original counts as 100%, which avoids dividing by zero. The number is padded to five
// places for the listing's columns: 50 of 200 gives " 25.0%".
std::string ratio_text(uint64_t original, uint64_t packed) {
  char buf[32];
  double r = original == 0 ? 100.0 : 100.0 * static_cast<double>(packed) / static_cast<double>(original);
  std::snprintf(buf, sizeof buf, "%5.1f%%", r);
  return buf;
}

// Units are powers of 1000: 999 gives "999 B" and 1500000 gives "1.5 MB". 999950 moves up a unit
// and prints "1.0 MB".
std::string size_text(uint64_t bytes) {
  static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  char buf[32];
  if (bytes < 1000) {
    std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
    return buf;
  }
  double v = static_cast<double>(bytes) / kKilo;
  size_t u = 0;
  // 999.95 would print as 1000.0
  while (v >= 999.95 && u + 1 < sizeof kUnits / sizeof kUnits[0]) {
    v /= kKilo;
    ++u;
  }
  std::snprintf(buf, sizeof buf, "%.1f %s", v, kUnits[u]);
  return buf;
}

std::string duration_text(double seconds) {
  char buf[32];
  if (seconds < 0) seconds = 0;
  // From 59.95 on, one decimal would print "60.0 s". 59.97 is instead rounded to 60 whole seconds
  // and shown as "1:00".
  if (seconds < 59.95) {
    std::snprintf(buf, sizeof buf, "%.1f s", seconds);
    return buf;
  }
  // Rounded before it is split, so 3599.6 becomes "1:00:00" and not "59:60".
  unsigned long long s = static_cast<unsigned long long>(seconds + 0.5);
  if (s < 3600) std::snprintf(buf, sizeof buf, "%llu:%02llu", s / 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

Progress::Progress(RunKind kind, bool wanted, uint64_t (*bytes_so_far)())
    : kind_(kind),
      member_lines_(wanted && kind != RunKind::kTest && console_is_terminal(ConsoleStream::kOut)),
      start_(std::chrono::steady_clock::now()),
      so_far_(bytes_so_far),
      so_far_base_(bytes_so_far ? bytes_so_far() : 0) {
  // Without a ticker this object still counts and can print the summary; only the line is missing.
  if (!wanted || kind == RunKind::kTest || !console_is_terminal(ConsoleStream::kErr)) return;
  {
    ProgressLine& pl = ProgressLine::get();
    std::lock_guard<std::mutex> lock(pl.mu);
    if (pl.active) return;  // one line per process
    pl.active = this;
  }
  ticker_ = std::thread([this] { tick(); });
}

Progress::~Progress() { stop(); }

// mu_ is released while drawing, so stop can set the flag without waiting for the terminal, and
// the two locks are not held together here.
void Progress::tick() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stopping_) {
    lock.unlock();
    {
      ProgressLine& pl = ProgressLine::get();
      std::lock_guard<std::mutex> l(pl.mu);
      pl.draw();
    }
    lock.lock();
    cv_.wait_for(lock, kRedrawEvery, [this] { return stopping_; });
  }
}

// The threads are joined before pl.mu is taken, because the ticker needs that lock to finish its
// last draw. Without a ticker it returns early and leaves another object's line alone. A second
// call, as from the destructor after summary, finds nothing to join.
void Progress::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (counter_.joinable()) counter_.join();
  if (!ticker_.joinable()) return;
  ticker_.join();
  ProgressLine& pl = ProgressLine::get();
  std::lock_guard<std::mutex> lock(pl.mu);
  pl.clear();
  pl.active = nullptr;
}

void Progress::add_to_do(uint64_t files, uint64_t bytes) {
  to_do_files_ += files;
  to_do_bytes_ += bytes;
}

// Runs once at most, and only when a line is shown. The thread keeps a reference to host, which
// has to live until stop has joined it; path is copied because it is a local.
void Progress::count_archive(Host& host, const std::string& dos_archive, bool folders) {
  if (!line_shown() || counter_.joinable()) return;
  std::string path;
  if (!dos_to_host(dos_archive, &path)) return;
  counter_ = std::thread([this, &host, path, folders] {
    std::unique_ptr<ArchiveReader> r = ArchiveReader::open(host, path);
    if (!r) return;
    MemberHeader h;
    std::string why;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (stopping_) return;
      }
      // The end of the archive and a broken header both just end the count; this thread reports
      // nothing.
      if (r->next(&h, &why) != HeaderStatus::kOk) return;
      // A symbolic link can be stored with the directory method, yet it counts as a file here.
      const bool dir = is_directory_method(h.method) && !is_symlink_member(h);
      if (!dir || folders) add_to_do(1, dir ? 0 : h.original_size);
    }
  });
}

void Progress::add_partial(uint64_t n) { partial_ += n; }

void Progress::member(const std::string& stored_path, uint64_t original, uint64_t packed, const char* method,
                      Counted as) {
  if (as == Counted::kFolder) ++folders_;
  else ++files_;
  original_ += original;
  packed_ += packed;
  // The whole size is now in original_, so the partial bytes would count twice.
  partial_ = 0;
  if (!member_lines_) return;
  // The columns of the "l" listing, so both read alike.
  char nums[96];
  std::snprintf(nums, sizeof nums, "%12llu %12llu %s %s ", static_cast<unsigned long long>(original),
                static_cast<unsigned long long>(packed), ratio_text(original, packed).c_str(), method);
  print_line(ConsoleStream::kOut, nums + printable_name(stored_path));
}

uint64_t Progress::bytes_done() const {
  uint64_t done = so_far_ ? so_far_() - so_far_base_ : original_ + partial_;
  uint64_t all = to_do_bytes_;
  // Capped so that the share cannot pass 100%. A total of 0 means it is not known, and then there
  // is no cap.
  return all > 0 && done > all ? all : done;
}

// With 30 of 120 MB done after 10 s, the rate is 3.0 MB/s, the share 25% and the time left 90 / 3
// = "30.0 s".
std::string Progress::line_text() const {
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const uint64_t done = bytes_done();
  const uint64_t all = to_do_bytes_;
  const uint64_t files = files_ + folders_;
  const double rate = secs > 0 ? static_cast<double>(done) / secs : 0;
  const std::string rate_text = size_text(static_cast<uint64_t>(rate));
  if (to_do_files_ == 0) {
    // The empty values hold the places of %2, %4 and %5, so that %3 and %6 keep their meaning in
    // both texts.
    return message_line(Msg::kProgressLineOpen, {std::to_string(files), {}, size_text(done), {}, {}, rate_text});
  }
  char share[16];
  std::snprintf(share, sizeof share, "%.0f%%",
                all == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(all));
  std::string left = "?";
  // Stays "?" until something has been done. The comparison keeps the unsigned subtraction from
  // wrapping.
  if (rate > 0) left = duration_text(static_cast<double>(all > done ? all - done : 0) / rate);
  return message_line(Msg::kProgressLine, {std::to_string(files), std::to_string(to_do_files_.load()),
                                           size_text(done), size_text(all), share, rate_text, left});
}

// Prints once, however often it is called. stop comes first, so the progress line is gone and
// cannot be redrawn below the summary.
void Progress::summary(uint64_t left_out) {
  if (summed_) return;
  summed_ = true;
  stop();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // What an extraction or a test reads is packed; what "a" reads is not.
  const bool adding = kind_ == RunKind::kAdd;
  const uint64_t read = adding ? original_ : packed_;
  const uint64_t written = adding ? packed_ : original_;
  auto count = [](uint64_t n, Msg one, Msg many) {
    return n == 1 ? message_text(one, {}) : message_text(many, {std::to_string(n)});
  };
  std::string what = count(files_, Msg::kOneFile, Msg::kManyFiles);
  if (folders_ > 0) what = message_text(Msg::kFilesAndFolders, {what, count(folders_, Msg::kOneFolder, Msg::kManyFolders)});
  std::string ratio = ratio_text(original_, packed_);
  // Removes the column padding of ratio_text, as the ratio stands in brackets here.
  ratio.erase(0, ratio.find_first_not_of(' '));
  print_line(ConsoleStream::kErr,
             message_line(kind_ == RunKind::kTest ? Msg::kTestSummary : Msg::kRunSummary,
                          {what, size_text(read), size_text(written), ratio, duration_text(secs),
                           std::to_string(left_out)}));
}
