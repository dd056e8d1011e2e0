/*
 * Compares what eight workers deliver with compress_one run on the same task, covering files that
 * shrink, files that do not and one that is missing. Two smaller tests destroy a compressor with
 * most results untaken and read the thread count from the environment.
 */
#include "archiver/parallel_compress.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/testutil/temp_tree.h"

namespace {

// Reads all of a result's bytes back through a scratch file.
std::string bytes_of(MemberBuffer& b, const std::string& dir) {
  std::unique_ptr<BinaryWriter> w = BinaryWriter::create_scratch(dir);
  EXPECT_TRUE(w && b.drain_to(*w));
  std::string s(w->position(), '\0');
  EXPECT_EQ(w->read_at(0, reinterpret_cast<uint8_t*>(&s[0]), s.size()), static_cast<long>(s.size()));
  return s;
}

TEST(ParallelCompressTest, ResultsComeInOrderAndMatchOneThread) {
  testutil::TempTree t;
  const Method* m = find_method("-lh5-");
  ASSERT_TRUE(m);
  // The fixed seed gives the same files on every run, so a failure can be repeated.
  std::mt19937 rng(5);
  std::vector<CompressTask> tasks;
  for (int i = 0; i < 60; ++i) {
    std::string content;
    // Files 4, 14 and so on to 54 reach the big-task size and are begun out of order. File 24 is
    // random as well, so it is large and does not shrink.
    size_t n = i % 10 == 4 ? (1u << 20) + rng() % 300000 : 100 + (rng() % 50000);  // some start first
    bool random = i % 7 == 3;  // does not shrink: stored instead
    for (size_t k = 0; k < n; ++k) content += random ? static_cast<char>(rng()) : "ab cd\n"[rng() % 6];
    std::string name = "f" + std::to_string(i);
    t.write(name, content);
    tasks.push_back({t.at(name), m, content.size()});
  }
  // Cannot be opened, so it checks that a failed task keeps its place in the order.
  tasks.push_back({t.at("missing"), m, 10});
  // A tiny memory bound makes every result spill to a scratch file.
  ParallelCompressor many(tasks, 8, t.path(), 1000);
  for (const CompressTask& task : tasks) {
    CompressResult got = many.take_next();
    // Uses the normal memory cap against 1000 bytes above, so equal bytes also show that the split
    // between memory and scratch leaves no trace.
    CompressResult want = compress_one(task, t.path(), kMemberMemoryCap);
    ASSERT_EQ(got.outcome, want.outcome) << task.host_path;
    if (want.outcome != CompressResult::kCompressed) continue;
    EXPECT_EQ(got.codec.crc, want.codec.crc);
    EXPECT_EQ(got.codec.in_bytes, want.codec.in_bytes);
    EXPECT_EQ(bytes_of(*got.data, t.path()), bytes_of(*want.data, t.path())) << task.host_path;
  }
}

TEST(ParallelCompressTest, StopsEarlyWhenDestroyed) {
  testutil::TempTree t;
  t.write("a", std::string(100000, 'a'));
  std::vector<CompressTask> tasks(50, CompressTask{t.at("a"), find_method("-lh7-"), 100000});
  ParallelCompressor pc(tasks, 4, t.path());
  EXPECT_EQ(pc.take_next().outcome, CompressResult::kCompressed);
  // The destructor joins the workers without taking the rest.
}

TEST(ParallelCompressTest, ThreadCountFromTheEnvironment) {
  setenv("LHA_THREADS", "3", 1);
  EXPECT_EQ(compressor_threads(), 3);
  // strtol stops at the first letter, so the value is ignored and the core count used.
  setenv("LHA_THREADS", "zero", 1);
  EXPECT_GE(compressor_threads(), 1);
  unsetenv("LHA_THREADS");
  EXPECT_GE(compressor_threads(), 1);
}

}  // namespace
