#include "archiver/add/parallel_compress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/host_posix.h"
#include "platform/process/cpus.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

PosixHost host;

// A TaskList over a vector.
class VectorTasks : public TaskList {
 public:
  explicit VectorTasks(std::vector<CompressTask> t) : t_(std::move(t)) {}
  size_t count() const override { return t_.size(); }
  CompressTask task(size_t i) const override { return t_[i]; }
  uint64_t size_hint(size_t i) const override { return t_[i].size_hint; }

 private:
  std::vector<CompressTask> t_;
};

// Reads all of a result's bytes back through a scratch file.
std::string bytes_of(MemberBuffer& b, const std::string& dir) {
  std::unique_ptr<BinaryWriter> w = BinaryWriter::create_scratch(host, dir);
  EXPECT_TRUE(w && b.drain_to(*w));
  std::string s(w->position(), '\0');
  EXPECT_EQ(w->read_at(0, reinterpret_cast<uint8_t*>(&s[0]), s.size()), static_cast<long>(s.size()));
  return s;
}

TEST(ParallelCompressTest, ResultsComeInOrderAndMatchOneThread) {
  testutil::TempTree t;
  const Method* m = find_method("-lh5-");
  ASSERT_TRUE(m);
  std::mt19937 rng(5);
  std::vector<CompressTask> tasks;
  for (int i = 0; i < 60; ++i) {
    std::string content;
    // Some start first; some of those are coded in chunks, by the workers
    // between files, several at once.
    size_t n = i % 20 == 14 ? (2u << 20) + rng() % 700000
               : i % 10 == 4 ? (1u << 20) + rng() % 300000
                             : 100 + (rng() % 50000);
    bool random = i % 7 == 3;  // does not shrink: stored instead
    for (size_t k = 0; k < n; ++k) content += random ? static_cast<char>(rng()) : "ab cd\n"[rng() % 6];
    std::string name = "f" + std::to_string(i);
    t.write(name, content);
    tasks.push_back({t.at(name), m, content.size()});
  }
  tasks.push_back({t.at("missing"), m, 10});
  t.write("empty", "");
  tasks.push_back({t.at("empty"), m, 0});
  tasks.push_back({t.at("f3"), nullptr, 0});  // no method: stored as it is
  // A tiny memory bound makes every result spill to a scratch file.
  VectorTasks list(tasks);
  ParallelCompressor many(list, 8, host, t.path(), 1000);
  for (const CompressTask& task : tasks) {
    CompressResult got = many.take_next();
    CompressResult want = compress_one(task, host, t.path(), kMemberMemoryCap);
    ASSERT_EQ(got.outcome, want.outcome) << task.host_path;
    if (want.outcome == CompressResult::kOpenFailed) {
      EXPECT_EQ(got.open_status, SnapshotOpen::kMissing);
      continue;
    }
    ASSERT_TRUE(want.outcome == CompressResult::kCompressed || want.outcome == CompressResult::kStored)
        << task.host_path;
    EXPECT_FALSE(got.changed);
    if (want.outcome == CompressResult::kStored) {
      EXPECT_EQ(bytes_of(*got.data, t.path()), t.read(task.host_path.substr(t.path().size() + 1)));
      EXPECT_EQ(got.codec.in_bytes, got.data->size());
    }
    EXPECT_EQ(got.codec.crc, want.codec.crc);
    EXPECT_EQ(got.codec.in_bytes, want.codec.in_bytes);
    EXPECT_EQ(bytes_of(*got.data, t.path()), bytes_of(*want.data, t.path())) << task.host_path;
  }
}

// Output still being made when the writer asks goes straight to its file,
// the same bytes a buffer would have held; output that did not shrink is
// taken back and comes buffered as stored data.
TEST(ParallelCompressTest, DirectOutputMatchesBufferedOutput) {
  testutil::TempTree t;
  const Method* m = find_method("-lh5-");
  ASSERT_TRUE(m);
  std::mt19937 rng(9);
  std::vector<CompressTask> tasks;
  for (int i = 0; i < 8; ++i) {
    bool random = i == 2;
    size_t n = i % 2 == 0 ? (3u << 20) + rng() % 100000 : 5000 + rng() % 5000;
    std::string content;
    for (size_t k = 0; k < n; ++k) content += random ? static_cast<char>(rng()) : "xy z\n"[rng() % 5];
    std::string name = "d" + std::to_string(i);
    t.write(name, content);
    tasks.push_back({t.at(name), m, content.size()});
  }
  for (int threads : {1, 8}) {
    VectorTasks list(tasks);
    ParallelCompressor pc(list, threads, host, t.path(), 1000);
    std::unique_ptr<BinaryWriter> out = BinaryWriter::create_scratch(host, t.path());
    ASSERT_TRUE(out);
    int attached = 0;
    for (const CompressTask& task : tasks) {
      const uint8_t mark[3] = {'H', 'D', 'R'};
      uint64_t start = out->position();
      bool asked = false;
      CompressResult got = pc.take_next([&](const SnapshotInfo& info) {
        EXPECT_EQ(info.size, task.size_hint);
        asked = true;
        return out->write(mark, sizeof mark) ? out.get() : nullptr;
      });
      CompressResult want = compress_one(task, host, t.path(), kMemberMemoryCap);
      ASSERT_EQ(got.outcome, want.outcome) << task.host_path;
      EXPECT_EQ(got.codec.crc, want.codec.crc);
      if (got.data->attached()) {
        ++attached;
        EXPECT_TRUE(asked);
        EXPECT_EQ(got.outcome, CompressResult::kCompressed);
        std::string direct(out->position() - start - sizeof mark, '\0');
        ASSERT_EQ(out->read_at(start + sizeof mark, reinterpret_cast<uint8_t*>(&direct[0]), direct.size()),
                  static_cast<long>(direct.size()));
        EXPECT_EQ(direct, bytes_of(*want.data, t.path())) << task.host_path;
        EXPECT_EQ(direct.size(), got.data->size());
      } else {
        ASSERT_TRUE(out->rewind_to(start));
        EXPECT_EQ(bytes_of(*got.data, t.path()), bytes_of(*want.data, t.path())) << task.host_path;
      }
    }
    // On one thread every member that shrinks and outgrows the memory bound
    // is written directly.
    if (threads == 1) {
      EXPECT_EQ(attached, 7);
    }
  }
}

TEST(ParallelCompressTest, StopsEarlyWhenDestroyed) {
  testutil::TempTree t;
  t.write("a", std::string(100000, 'a'));
  VectorTasks tasks(std::vector<CompressTask>(50, CompressTask{t.at("a"), find_method("-lh7-"), 100000}));
  ParallelCompressor pc(tasks, 4, host, t.path());
  EXPECT_EQ(pc.take_next().outcome, CompressResult::kCompressed);
  // The destructor joins the workers without taking the rest.
}

TEST(ParallelCompressTest, ThreadCountFromTheEnvironment) {
  testutil::FaultHost h;
  h.fix_cpus(5);
  h.fix_env("LHA_THREADS", "3");
  EXPECT_EQ(compressor_threads(h), 3);
  h.fix_env("LHA_THREADS", "zero");
  EXPECT_EQ(compressor_threads(h), 5);
  h.fix_env("LHA_THREADS", std::nullopt);
  EXPECT_EQ(compressor_threads(h), 5);
}

// A file that grows while it is read is stored at the size it had when it
// was opened, and said to have changed.
TEST(ParallelCompressTest, ReadsNoFurtherThanTheSizeAtOpen) {
  testutil::TempTree t;
  std::string start(200000, 'x');
  const Method* m = find_method("-lh5-");
  for (const Method* method : {m, static_cast<const Method*>(nullptr)}) {
    t.write("grows", start);
    struct Appender : TaskList {
      explicit Appender(std::string p, const Method* m) : path(std::move(p)), method(m) {}
      std::string path;
      const Method* method;
      size_t count() const override { return 1; }
      CompressTask task(size_t) const override { return {path, method, 0}; }
      uint64_t size_hint(size_t) const override { return 0; }
    };
    std::unique_ptr<SnapshotInput> f;
    ASSERT_EQ(SnapshotInput::open(host, t.at("grows"), &f), SnapshotOpen::kOk);
    ASSERT_EQ(f->info().size, start.size());
    // Appended after the open and before the read.
    std::ofstream(t.at("grows"), std::ios::app | std::ios::binary) << std::string(100000, 'y');
    std::vector<uint8_t> buf(1 << 20);
    long got = 0, n;
    while ((n = f->read(buf.data() + got, buf.size() - got)) > 0) got += n;
    EXPECT_EQ(got, static_cast<long>(start.size()));
    EXPECT_TRUE(f->changed());
    // And through the compressor, for a file that no longer changes.
    Appender one(t.at("grows"), method);
    ParallelCompressor pc(one, 1, host, t.path());
    CompressResult r = pc.take_next();
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.codec.in_bytes, r.info.size);
  }
}

}  // namespace

namespace {

// Tasks handed over while the work goes on give the same results, in the
// same order, as a list known from the start.
TEST(ParallelCompressTest, AnOpenListGivesTheSameResults) {
  testutil::TempTree t;
  const Method* m = find_method("-lh5-");
  std::vector<CompressTask> all;
  for (int i = 0; i < 300; ++i) {
    std::string name = "g" + std::to_string(i);
    size_t n = i % 50 == 7 ? (1u << 20) + 1000 : 10 + i * 37;
    std::string content;
    for (size_t k = 0; k < n; ++k) content += "xyz \n"[(k * 7 + i) % 5];
    t.write(name, content);
    all.push_back({t.at(name), m, n});
  }
  struct Growing : TaskList {
    std::vector<CompressTask> v;
    size_t count() const override { return v.size(); }
    CompressTask task(size_t i) const override { return v[i]; }
    uint64_t size_hint(size_t i) const override { return v[i].size_hint; }
  } growing;
  growing.v.reserve(all.size());   // appends never move what workers read
  constexpr size_t kBehind = 5;
  for (int threads : {1, 6}) {
    SCOPED_TRACE(threads);
    growing.v.clear();
    ParallelCompressor pc(growing, threads, host, t.path(), kMemberMemoryCap, /*open_list=*/true);
    size_t taken = 0;
    size_t handed = 0;
    auto check = [&](CompressResult& got) {
      CompressResult want = compress_one(all[taken], host, t.path(), kMemberMemoryCap);
      ASSERT_EQ(got.outcome, want.outcome) << taken;
      EXPECT_EQ(got.codec.crc, want.codec.crc) << taken;
      EXPECT_EQ(got.codec.out_bytes, want.codec.out_bytes) << taken;
      ++taken;
    };
    for (size_t i = 0; i < all.size(); ++i) {
      growing.v.push_back(all[i]);
      if (i % 17 == 16) {
        pc.more_tasks();
        handed = i + 1;
      }
      // Results are taken while the list grows, as the writer does, a few
      // tasks behind the last one handed over.
      while (taken + kBehind < handed) {
        CompressResult r = pc.take_next();
        check(r);
      }
    }
    pc.no_more_tasks();
    while (taken < all.size()) {
      CompressResult r = pc.take_next();
      check(r);
    }
  }
}

}  // namespace

namespace {

size_t open_descriptors() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// Files listed small and found large at open (grown meanwhile) are coded
// where their output may spill or go straight to the archive: the same
// bytes as on one thread, the direct output opened after the workers
// started. Nothing the workers open stays open after them.
TEST(ParallelCompressTest, FilesGrownSinceListedComeOutAsOnOneThread) {
  testutil::TempTree t;
  const Method* m = find_method("-lh5-");
  std::vector<CompressTask> tasks;
  const size_t sizes[] = {300, 200000, 20, (2u << 20) + 4321, 5000, 3000000};
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    std::string content;
    for (size_t k = 0; k < sizes[i]; ++k) content += "pq r\n"[(k * 13 + i) % 5];
    std::string name = "grown" + std::to_string(i);
    t.write(name, content);
    tasks.push_back({t.at(name), m, 10});  // listed at 10 bytes
  }
  const size_t before = open_descriptors();
  {
    VectorTasks list(tasks);
    ParallelCompressor pc(list, 4, host, t.path(), 1000);
    std::unique_ptr<BinaryWriter> out = BinaryWriter::create_scratch(host, t.path());
    ASSERT_TRUE(out);
    for (const CompressTask& task : tasks) {
      uint64_t start = out->position();
      CompressResult got = pc.take_next([&](const SnapshotInfo&) { return out.get(); });
      CompressResult want = compress_one(task, host, t.path(), kMemberMemoryCap);
      ASSERT_EQ(got.outcome, want.outcome) << task.host_path;
      EXPECT_EQ(got.codec.crc, want.codec.crc);
      std::string bytes;
      if (got.data->attached()) {
        bytes.assign(out->position() - start, '\0');
        ASSERT_EQ(out->read_at(start, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size()),
                  static_cast<long>(bytes.size()));
      } else {
        ASSERT_TRUE(out->rewind_to(start));
        bytes = bytes_of(*got.data, t.path());
      }
      EXPECT_EQ(bytes, bytes_of(*want.data, t.path())) << task.host_path;
    }
  }
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace

namespace {

// More workers than twins, nearly every member needing one, results handed
// in far beyond the writer's reach (large files at the end of a long list)
// and a file gone midway: every result comes in order with the bytes one
// thread gives, and what the workers and twins opened is closed after them.
TEST(ParallelCompressTest, SharedTwinsAndFarResultsGiveTheOneThreadBytes) {
  testutil::TempTree t;
  const Method* m = find_method("-lh5-");
  ASSERT_TRUE(m);
  std::vector<CompressTask> tasks;
  std::vector<std::string> contents;
  constexpr size_t kTasks = 6000;  // more than the results that may wait in the ring
  for (size_t i = 0; i < kTasks; ++i) {
    size_t n = i % 1500 == 1200   ? (2u << 20) + 5000 + i  // chunked, started first
               : i % 1000 == 950 ? (1u << 20) + 777 + i   // started first, on a twin
               : i % 3 == 0      ? 1500 + i % 4000        // beyond the memory bound: a twin
                                 : 1 + i % 200;
    std::string content;
    content.reserve(n);
    for (size_t k = 0; k < n; ++k) content += "ab c\n"[(k * 7 + k / 13 + i) % 5];
    std::string name = "s" + std::to_string(i);
    if (i != 3001) t.write(name, content);  // gone when its turn comes
    tasks.push_back({t.at(name), m, n});
  }
  const size_t before = open_descriptors();
  {
    VectorTasks list(tasks);
    ParallelCompressor pc(list, 16, host, t.path(), 1000);
    for (size_t i = 0; i < tasks.size(); ++i) {
      CompressResult got = pc.take_next();
      if (i == 3001) {
        EXPECT_EQ(got.outcome, CompressResult::kOpenFailed);
        EXPECT_EQ(got.open_status, SnapshotOpen::kMissing);
        continue;
      }
      CompressResult want = compress_one(tasks[i], host, t.path(), kMemberMemoryCap);
      ASSERT_EQ(got.outcome, want.outcome) << i;
      ASSERT_TRUE(got.data);
      EXPECT_EQ(got.codec.crc, want.codec.crc) << i;
      EXPECT_EQ(got.codec.out_bytes, want.codec.out_bytes) << i;
      if (tasks[i].size_hint < 1000 && i % 97 != 0) continue;  // a sample of the small ones
      EXPECT_EQ(bytes_of(*got.data, t.path()), bytes_of(*want.data, t.path())) << i;
    }
    EXPECT_EQ(pc.take_next().outcome, CompressResult::kOpenFailed);  // past the end: nothing
  }
  EXPECT_EQ(open_descriptors(), before);
}

// Destroyed while twins still code large members and results wait far
// ahead: the workers and twins end, and give back every descriptor.
TEST(ParallelCompressTest, DestroyedMidwayWithTwinsBusyLetsAllGo) {
  testutil::TempTree t;
  const Method* m = find_method("-lh5-");
  std::vector<CompressTask> tasks;
  for (int i = 0; i < 40; ++i) {
    size_t n = i % 4 == 1 ? (1u << 20) + 1000 * i : 3000 + i;
    std::string name = "b" + std::to_string(i);
    std::string content;
    for (size_t k = 0; k < n; ++k) content += "mn o\n"[(k * 3 + i) % 5];
    t.write(name, content);
    tasks.push_back({t.at(name), m, n});
  }
  const size_t before = open_descriptors();
  {
    VectorTasks list(tasks);
    ParallelCompressor pc(list, 12, host, t.path(), 1000);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pc.take_next().outcome, CompressResult::kCompressed);
  }
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace

namespace {

// A tree of members that all need a twin, on more workers than the twins
// used at first: more twins are taken into use rather than workers idle,
// and their scratch files are the process's, read back here.
TEST(ParallelCompressTest, MembersThatAllNeedATwinUseMoreOfThem) {
  testutil::TempTree t;
  const Method* m = find_method("-lh5-");
  std::vector<CompressTask> tasks;
  for (int i = 0; i < 48; ++i) {
    size_t n = 20000 + 311 * i;
    std::string name = "t" + std::to_string(i);
    std::string content;
    for (size_t k = 0; k < n; ++k) content += "uv w\n"[(k * 5 + k / 7 + i) % 5];
    t.write(name, content);
    tasks.push_back({t.at(name), m, n});
  }
  VectorTasks list(tasks);
  ParallelCompressor pc(list, 16, host, t.path(), 1000);
  for (const CompressTask& task : tasks) {
    CompressResult got = pc.take_next();
    CompressResult want = compress_one(task, host, t.path(), kMemberMemoryCap);
    ASSERT_EQ(got.outcome, want.outcome) << task.host_path;
    EXPECT_EQ(bytes_of(*got.data, t.path()), bytes_of(*want.data, t.path())) << task.host_path;
  }
}

}  // namespace
