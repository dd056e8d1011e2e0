// A thread of the process's shared descriptor table that runs one job at a
// time for a worker of its own, which waits meanwhile: the twin takes the
// worker's turn on the cores, not one more. What the job opens is the
// process's, so it may outlive the job (a scratch file, the archive).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TwinThread {
 public:
  TwinThread() : thread_([this] { loop(); }) {}
  ~TwinThread() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void run(const std::function<void()>& job) {
    std::unique_lock<std::mutex> lock(mu_);
    job_ = &job;
    cv_.notify_all();
    cv_.wait(lock, [this] { return job_ == nullptr; });
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || job_ != nullptr; });
      if (stop_) return;
      lock.unlock();
      (*job_)();
      lock.lock();
      job_ = nullptr;
      cv_.notify_all();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  const std::function<void()>* job_ = nullptr;
  bool stop_ = false;
  std::thread thread_;
};
