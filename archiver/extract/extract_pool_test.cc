/*
 * Checks ExtractPool with jobs that sleep for uneven times, so that they can finish out of order
 * while the pool must still keep its promises. Each job notes in a shared record whether it
 * overlaps another of its key and in what order it ran. One test takes every job back while more
 * are handed in; the other lets the pool go out of scope with none taken.
 */
#include "archiver/extract/extract_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records, per key, how many of its jobs run at once and the order they ran.
struct Shared {
  std::mutex mu;
  std::map<std::string, int> running;
  std::map<std::string, std::vector<int>> ran;
  bool overlap = false;
  std::atomic<int> at_once{0}, most_at_once{0};
};

struct Job : PoolJob {
  Shared* s;
  std::string key;
  int n;
  Job(Shared* shared, std::string k, int number) : s(shared), key(std::move(k)), n(number) {}
  void run() override {
    {
      std::lock_guard<std::mutex> lock(s->mu);
      if (!key.empty() && s->running[key]++ > 0) s->overlap = true;
      s->ran[key].push_back(n);
    }
    int now = ++s->at_once;
    int seen = s->most_at_once.load();
    while (now > seen && !s->most_at_once.compare_exchange_weak(seen, now)) {
    }
    // Sleeps 496 microseconds for job 8 but 233 for job 9, so a later job can end first.
    std::this_thread::sleep_for(std::chrono::microseconds(200 + (n * 37) % 300));
    --s->at_once;
    std::lock_guard<std::mutex> lock(s->mu);
    if (!key.empty()) --s->running[key];
  }
};

TEST(ExtractPoolTest, GivesJobsBackInOrderAndRunsOneKeysJobsOneAtATimeInOrder) {
  Shared s;
  std::vector<int> taken;
  {
    ExtractPool pool(6);
    // Jobs 1 to 24 use "/k0/" and so do 225 to 249, since 225 / 25 is 9 and 9 % 9 is 0, but for
    // the multiples of 7, which have no key.
    for (int i = 0; i < 600; ++i) {
      // Runs of one key, keys coming back later, and keyless jobs.
      std::string key = i % 7 == 0 ? std::string() : "/k" + std::to_string((i / 25) % 9) + "/";
      while (!pool.has_room()) taken.push_back(static_cast<Job&>(*pool.take(true)).n);
      pool.submit(std::make_unique<Job>(&s, key, i), key);
      if (i % 5 == 0) {
        while (std::unique_ptr<PoolJob> j = pool.take(false)) taken.push_back(static_cast<Job&>(*j).n);
      }
    }
    while (std::unique_ptr<PoolJob> j = pool.take(true)) taken.push_back(static_cast<Job&>(*j).n);
    EXPECT_TRUE(pool.empty());
  }
  ASSERT_EQ(taken.size(), 600u);
  for (int i = 0; i < 600; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)], i);
  EXPECT_FALSE(s.overlap);
  for (const auto& [key, order] : s.ran) {
    if (key.empty()) continue;
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << key;
  }
  // Different keys do run side by side.
  EXPECT_GT(s.most_at_once.load(), 1);
}

TEST(ExtractPoolTest, EndsWithJobsNotTakenBack) {
  // The record outlives the pool, whose destructor waits for all 50 jobs; they write to it until
  // then.
  Shared s;
  {
    ExtractPool pool(3);
    for (int i = 0; i < 50; ++i) pool.submit(std::make_unique<Job>(&s, "/a/", i), "/a/");
  }
  EXPECT_EQ(s.ran["/a/"].size(), 50u);
}

}  // namespace
