// What a run of "a", "x", "e" or "t" has done, and how it is shown:
// - one line per member stored or extracted (name, size, packed size,
//   ratio, method) on standard output, only when it is a terminal and -n is
//   not given;
// - one progress line on standard error, redrawn in place several times a
//   second, only when standard error is a terminal and -n is not given:
//   files and bytes done of the total known so far, the rate, the time left;
// - one summary line on standard error at the end, wherever it goes: files,
//   bytes read and written, ratio, time, and how many were left out.
// Pipes and files never see the progress line, so what scripts read of
// standard output stays as it was.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "codec/common/codec.h"
#include "platform/console.h"
#include "platform/host.h"

enum class RunKind { kAdd, kExtract, kTest };

class Progress {
 public:
  // `bytes_so_far`, when given, tells the bytes done (less its value now)
  // instead of member() and add_partial(): "a" counts its reads, on every
  // worker, as they happen.
  Progress(RunKind kind, bool wanted, uint64_t (*bytes_so_far)() = nullptr);
  // Ends the progress line (cleared), if the summary has not already.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Whether the progress line is drawn.
  bool line_shown() const { return ticker_.joinable(); }
  // More work known: files (members) and their bytes. Any thread.
  void add_to_do(uint64_t files, uint64_t bytes);
  // The totals of an extraction: every member of the archive, counted
  // beside the run while the line is shown. `folders`: folders count as
  // files (they are made).
  void count_archive(Host& host, const std::string& dos_archive, bool folders);
  // Bytes of the member in the making, as they are written.
  void add_partial(uint64_t n);
  // A member stored, extracted or tested: counted as a file (links and
  // FIFOs too, though their method is -lhd- or -lh0-) or a folder, and its
  // line printed.
  enum class Counted { kFile, kFolder };
  void member(const std::string& stored_path, uint64_t original, uint64_t packed, const char* method,
              Counted as);
  // The closing line on standard error (once); the progress line ends.
  void summary(uint64_t left_out);
  // Ends the progress line (cleared) now, as the destructor would.
  void stop();

 private:
  void tick();
  std::string line_text() const;
  uint64_t bytes_done() const;

  const RunKind kind_;
  const bool member_lines_;
  const std::chrono::steady_clock::time_point start_;
  uint64_t (*const so_far_)();
  const uint64_t so_far_base_;
  std::atomic<uint64_t> files_{0}, folders_{0}, original_{0}, packed_{0}, partial_{0};
  std::atomic<uint64_t> to_do_files_{0}, to_do_bytes_{0};
  bool summed_ = false;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread ticker_;
  std::thread counter_;

  friend struct ProgressLine;
};

// Counts the bytes that pass on to `out` as a member's partial progress.
class CountingSink : public ByteSink {
 public:
  CountingSink(ByteSink& out, Progress& p) : out_(out), p_(p) {}
  bool put(const uint8_t* data, size_t n) override {
    p_.add_partial(n);
    return out_.put(data, n);
  }

 private:
  ByteSink& out_;
  Progress& p_;
};

// Writes `line` and a line end to the stream and flushes it. A progress
// line on the terminal is cleared first and drawn again below it.
void print_line(ConsoleStream s, std::string_view line);

// "45.6%" of packed against original; "100.0%" for empty members.
std::string ratio_text(uint64_t original, uint64_t packed);
// "0 B", "999 B", "1.5 kB", "412.3 MB", "2.1 GB": decimal units.
std::string size_text(uint64_t bytes);
// "0.4 s", "59.9 s", "1:05", "1:02:03".
std::string duration_text(double seconds);
