// The writer of a new archive, on a thread of its own: it puts the inputs in
// order as they are listed, so that reading a long list and writing the
// members it names go on side by side.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class StreamingWriter {
 public:
  // put(i) writes input i and says whether to go on; once it says no, the
  // inputs after it are not put. Without `threaded` nothing is put before
  // finish(), which then puts everything on the calling thread.
  StreamingWriter(std::function<bool(uint32_t)> put, bool threaded);
  ~StreamingWriter();
  StreamingWriter(const StreamingWriter&) = delete;
  StreamingWriter& operator=(const StreamingWriter&) = delete;

  // Inputs below n may be put now; what put reads of them must be in place.
  void listed(size_t n);
  // No more inputs: returns when every listed one is put, or the writer
  // stopped. Called again, does nothing.
  void finish();

 private:
  void run();

  std::function<bool(uint32_t)> put_;
  std::mutex mu_;
  std::condition_variable cv_;
  const bool threaded_;
  size_t listed_ = 0;
  bool over_ = false;
  bool waiting_ = false;
  std::thread thread_;
};
