#include "archiver/extract/extract_pool.h"

#include <functional>

namespace {
// Bounds on what waits: open folders and files, and loaded bytes.
constexpr size_t kMaxJobs = 1024;
constexpr uint64_t kMaxBytes = 64u << 20;
// Keyless jobs get a key of their own, which no folder key can be.
constexpr char kOwnKeyMark = '\0';
}  // namespace

ExtractPool::ExtractPool(int threads) {
  if (threads < 1) threads = 1;
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

ExtractPool::~ExtractPool() {
  {
    std::unique_lock<std::mutex> lock(mu_);
    caller_waits_ = true;
    done_cv_.wait(lock, [&] { return queues_.empty(); });
    stop_ = true;
  }
  work_cv_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool ExtractPool::has_room() const { return order_.size() < kMaxJobs && bytes_ < kMaxBytes; }


void ExtractPool::submit(std::unique_ptr<PoolJob> job, const std::string& key) {
  auto slot = std::make_unique<Slot>();
  bytes_ += job->bytes;
  slot->job = std::move(job);
  slot->seq = next_seq_++;
  if (key.empty()) {
    slot->key.assign(1, kOwnKeyMark);
    slot->key += std::to_string(slot->seq);
  } else {
    slot->key = key;
  }
  Slot* s = slot.get();
  order_.push_back(std::move(slot));
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    Queue& q = queues_[s->key];
    q.slots.push_back(s);
    // A busy key's thread goes on to this job itself: no other is woken.
    if (!q.busy && q.slots.size() == 1) {
      ready_.emplace(s->seq, s->key);
      wake = true;
    }
  }
  if (wake) work_cv_.notify_one();
}

std::unique_ptr<PoolJob> ExtractPool::take(bool wait) {
  if (order_.empty()) return nullptr;
  Slot* head = order_.front().get();
  {
    std::unique_lock<std::mutex> lock(mu_);
    if (!head->done && !wait) return nullptr;
    caller_waits_ = true;
    done_cv_.wait(lock, [&] { return head->done; });
    caller_waits_ = false;
  }
  std::unique_ptr<PoolJob> job = std::move(head->job);
  order_.pop_front();
  bytes_ -= job->bytes;
  return job;
}

void ExtractPool::run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    work_cv_.wait(lock, [&] { return stop_ || !ready_.empty(); });
    if (ready_.empty()) return;
    const std::string key = ready_.top().second;
    ready_.pop();
    Queue& q = queues_[key];
    q.busy = true;
    // The key's jobs run here one after another, so that a folder's files
    // stay with one thread and cost no hand-over.
    while (!q.slots.empty()) {
      Slot* s = q.slots.front();
      q.slots.pop_front();
      lock.unlock();
      s->job->run();
      lock.lock();
      s->done = true;
      if (caller_waits_) done_cv_.notify_one();
    }
    queues_.erase(key);
    if (caller_waits_) done_cv_.notify_one();
  }
}
