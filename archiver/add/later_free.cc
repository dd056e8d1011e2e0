#include "archiver/add/later_free.h"

#include <chrono>
#include <utility>

#include "platform/process/page_release.h"

namespace {
// The threads' heaps keep what is freed in them, in gaps between buffers
// still in use, where trimming the heap's end cannot reach: with a thread
// per core coding members, those gaps held a sixth of a run's memory. This
// thread, which frees the most, looks this often and gives them back to
// the system when they hold more than the bound: each gap given back costs
// a system call and the page faults of its next use: giving all back every
// 100 ms whatever it held made the corpus 8% slower; with the bound, 1%,
// for 7 to 8 MiB less at the peak.
constexpr auto kGiveBackEvery = std::chrono::milliseconds(25);
constexpr size_t kGiveBackAbove = size_t{10} << 20;
}  // namespace

LaterFree::LaterFree(bool threaded) {
  if (threaded) thread_ = std::thread([this] { run(); });
}

LaterFree::~LaterFree() {
  hand_over();
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void LaterFree::drop(CompressResult&& r) {
  if (!thread_.joinable() || r.held_bytes > kMaxOne || r.codec.in_bytes > kMaxOne) return;
  Dead d{std::move(r.data), std::move(r.member)};
  if (!d.data && !d.member) return;
  batch_bytes_ += r.held_bytes + kPerResult;
  batch_.push_back(std::move(d));
  if (batch_.size() >= kBatch || batch_bytes_ >= kMaxBatchBytes) hand_over();
}

void LaterFree::hand_over() {
  if (batch_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // One batch waits at most; while it does, the writer frees its own.
    if (pending_.empty()) pending_.swap(batch_);
  }
  cv_.notify_one();
  batch_.clear();
  batch_bytes_ = 0;
}

void LaterFree::run() {
  std::vector<Dead> freeing;
  auto given_back = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // Woken at least this often: while a large member holds up the writer,
    // nothing comes to be freed, and the heaps still fill.
    cv_.wait_for(lock, kGiveBackEvery, [&] { return stop_ || !pending_.empty(); });
    if (stop_ && pending_.empty()) return;
    freeing.swap(pending_);
    lock.unlock();
    freeing.clear();
    const auto now = std::chrono::steady_clock::now();
    if (now - given_back >= kGiveBackEvery) {
      (void)give_back_free_heap_pages(kGiveBackAbove);
      given_back = now;
    }
    lock.lock();
  }
}
