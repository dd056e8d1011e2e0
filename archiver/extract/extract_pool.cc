#include "archiver/extract/extract_pool.h"

#include <functional>

namespace {
// Bounds on what waits to be written: open folders and decoded bytes.
constexpr size_t kMaxJobs = 1024;
constexpr uint64_t kMaxBytes = 64u << 20;
}  // namespace

ExtractPool::ExtractPool(int threads) {
  if (threads < 1) threads = 1;
  for (int i = 0; i < threads; ++i) lanes_.push_back(std::make_unique<Lane>());
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { run(static_cast<size_t>(i)); });
}

ExtractPool::~ExtractPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  for (auto& l : lanes_) l->cv.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool ExtractPool::has_room() const { return order_.size() < kMaxJobs && bytes_ < kMaxBytes; }

void ExtractPool::submit(std::unique_ptr<ExtractJob> job, const std::string& lane_key) {
  auto slot = std::make_shared<Slot>();
  ExtractJob* j = job.get();
  bytes_ += job->data.size();
  slot->job = std::move(job);
  order_.push_back(slot);
  Lane& lane = *lanes_[std::hash<std::string>()(lane_key) % lanes_.size()];
  {
    std::lock_guard<std::mutex> lock(mu_);
    slots_[j] = slot;
    lane.jobs.push_back(j);
  }
  lane.cv.notify_one();
}

std::unique_ptr<ExtractJob> ExtractPool::take(bool wait) {
  if (order_.empty()) return nullptr;
  std::shared_ptr<Slot> head = order_.front();
  {
    std::unique_lock<std::mutex> lock(mu_);
    if (!head->done && !wait) return nullptr;
    done_cv_.wait(lock, [&] { return head->done; });
  }
  order_.pop_front();
  bytes_ -= head->job->data.size();
  return std::move(head->job);
}

void ExtractPool::run(size_t lane_no) {
  Lane& lane = *lanes_[lane_no];
  for (;;) {
    ExtractJob* j = nullptr;
    {
      std::unique_lock<std::mutex> lock(mu_);
      lane.cv.wait(lock, [&] { return stop_ || !lane.jobs.empty(); });
      if (lane.jobs.empty()) return;
      j = lane.jobs.front();
      lane.jobs.pop_front();
    }
    std::unique_ptr<ExtractFile> f = ExtractFolder::create(j->folder, j->name, &j->status);
    j->created = f != nullptr;
    if (f) {
      j->written = j->data.empty() || f->write(j->data.data(), j->data.size());
      if (j->written) j->status = f->commit(j->mtime, j->has_mode, j->perms);
      f.reset();
    }
    j->folder.reset();
    std::lock_guard<std::mutex> lock(mu_);
    auto it = slots_.find(j);
    it->second->done = true;
    slots_.erase(it);
    done_cv_.notify_one();
  }
}
