/*
 * Passes input numbers to put_ in rising order, on a thread that listed() starts, or inside
 * finish() when not threaded. The two sides share listed_, over_ and waiting_ under mu_. The
 * thread calls put_ with the lock released, so listing goes on during a slow write.
 */
#include "archiver/add/streaming_writer.h"

StreamingWriter::StreamingWriter(std::function<bool(uint32_t)> put, bool threaded)
    : put_(std::move(put)), threaded_(threaded) {}

StreamingWriter::~StreamingWriter() { finish(); }

void StreamingWriter::listed(size_t n) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (n <= listed_) return;
    listed_ = n;
    // A thread busy in put_ needs no notify: it tests listed_ again under the lock before it
    // sleeps.
    wake = waiting_;
    // Started with the first input: a run that lists nothing has no thread.
    if (threaded_ && !thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  if (wake) cv_.notify_one();
}

void StreamingWriter::finish() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (over_) return;
    over_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  } else if (!threaded_) {
    for (size_t i = 0; i < listed_; ++i)
      if (!put_(static_cast<uint32_t>(i))) break;
  }
}

void StreamingWriter::run() {
  size_t next = 0;
  for (;;) {
    size_t upto;
    {
      std::unique_lock<std::mutex> lock(mu_);
      waiting_ = true;
      cv_.wait(lock, [&] { return next < listed_ || over_; });
      waiting_ = false;
      upto = listed_;
    }
    if (next >= upto) return;  // over, and everything put
    for (; next < upto; ++next)
      if (!put_(static_cast<uint32_t>(next))) return;
  }
}
