// Typed paths looked at on other threads in batches, ahead of their
// placing, and placed on the caller's thread batch after batch, in the order
// they were given: what the user sees is the same as with one thread. A
// batch no other thread has taken when its turn comes is looked at on the
// caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archiver/add/input_looker.h"

class LookAhead {
 public:
  using Place = std::function<void(FoundInput&)>;
  // `threads` threads besides the caller's; `own` is the caller's looker,
  // `place` acts on each path, in order, on the caller's thread. Everything
  // named must outlive this.
  LookAhead(int threads, Host& host, const LhaSwitches& o, const std::string& archive_host, InputLooker& own,
            Place place)
      : host_(host), o_(o), archive_host_(archive_host), own_(own), place_(std::move(place)),
        max_in_flight_(2 * static_cast<size_t>(threads) + 2) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~LookAhead() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void add(const std::string& dos, bool convert) {
    if (!filling_) filling_ = spare();
    FoundInput& f = filling_->items[filling_->n++];
    // Copied into the room the slot had: a string made on one thread and
    // freed on another queues both on the first one's heap.
    f.dos.assign(dos);
    f.convert = convert;
    if (filling_->n == fill_to_) submit();
  }

  void flush() {
    if (filling_ && filling_->n > 0) submit();
    while (!order_.empty()) place_first();
  }

 private:
  static constexpr size_t kBatch = 256;
  // The first batches are smaller, so that the first paths are placed (and
  // the first files read) while the others are still being looked at.
  static constexpr size_t kFirstBatch = 16;
  struct Batch {
    std::vector<FoundInput> items = std::vector<FoundInput>(kBatch);
    size_t n = 0;
    bool done = false;
  };

  Batch* spare() {
    if (spare_.empty()) {
      all_.push_back(std::make_unique<Batch>());
      return all_.back().get();
    }
    Batch* b = spare_.back();
    spare_.pop_back();
    return b;
  }

  static void look_all(Batch* b, InputLooker& looker) {
    for (size_t i = 0; i < b->n; ++i) looker.look(&b->items[i], false);
  }

  void submit() {
    Batch* b = filling_;
    filling_ = nullptr;
    b->done = false;
    if (fill_to_ < kBatch) fill_to_ *= 2;
    order_.push_back(b);
    size_t done = 0;
    {
      std::lock_guard<std::mutex> lock(mu_);
      todo_.push_back(b);
      while (done < order_.size() && order_[done]->done) ++done;
    }
    work_cv_.notify_one();
    // What is looked at already is placed at once: waiting for a full
    // look-ahead first kept the workers idle at the start of a run.
    while (done > 0) {
      place_first();
      --done;
    }
    while (order_.size() > max_in_flight_) place_first();
  }

  void place_first() {
    Batch* b = order_.front();
    {
      std::unique_lock<std::mutex> lock(mu_);
      while (!b->done) {
        if (todo_.empty()) {
          done_cv_.wait(lock);
          continue;
        }
        Batch* t = todo_.front();
        todo_.pop_front();
        lock.unlock();
        look_all(t, own_);
        lock.lock();
        t->done = true;
      }
    }
    order_.pop_front();
    for (size_t i = 0; i < b->n; ++i) place_(b->items[i]);
    b->n = 0;
    spare_.push_back(b);
  }

  void work() {
    InputLooker looker(host_, o_, archive_host_);
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      work_cv_.wait(lock, [&] { return stop_ || !todo_.empty(); });
      if (stop_) return;
      Batch* b = todo_.front();
      todo_.pop_front();
      lock.unlock();
      look_all(b, looker);
      lock.lock();
      b->done = true;
      done_cv_.notify_one();
    }
  }

  Host& host_;
  const LhaSwitches& o_;
  const std::string& archive_host_;
  InputLooker& own_;
  const Place place_;
  const size_t max_in_flight_;
  // This thread's alone.
  Batch* filling_ = nullptr;
  size_t fill_to_ = kFirstBatch;
  std::deque<Batch*> order_;   // submitted, in order
  std::vector<Batch*> spare_;
  std::vector<std::unique_ptr<Batch>> all_;
  // Shared, under mu_.
  std::mutex mu_;
  std::condition_variable work_cv_, done_cv_;
  std::deque<Batch*> todo_;   // submitted, not yet taken by a thread
  bool stop_ = false;
  std::vector<std::thread> threads_;
};
