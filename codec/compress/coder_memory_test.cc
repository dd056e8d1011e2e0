// Coders' tables kept for the next coder: members coded one after another,
// and on many threads at once, through the same kept tables come out as
// they do alone, and are read back by our decoder and by lhasa.
#include "codec/compress/coder_memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "codec/common/codec_test_support.h"
#include "codec/common/lzh_params.h"
#include "codec/compress/lz_match_finder.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace {

using codec_test::Bytes;

// Members of every size the tables are cut to, large ones before and after
// small ones, so that each leaves tables larger or smaller than the next
// needs, full of its own positions.
std::vector<Bytes> mixed_members() {
  std::vector<Bytes> v;
  v.push_back(codec_test::text_bytes(300000, 61));
  v.push_back(codec_test::text_bytes(90, 62));
  v.push_back(codec_test::period(5000, 200000, 63));
  v.push_back(codec_test::random_bytes(3000, 64));
  v.push_back(codec_test::text_bytes(70000, 65));
  v.push_back(Bytes(1, 'x'));
  v.push_back(codec_test::text_bytes(17000, 66));
  // The same bytes as a member above, shifted by one: positions that
  // another member left in the chains would meet equal bytes here.
  Bytes shifted = v[4];
  shifted.insert(shifted.begin(), 'y');
  v.push_back(shifted);
  return v;
}

void expect_lhasa_reads(const Method& m, const Bytes& packed, const Bytes& data, const std::string& what) {
  if (!testutil::have_command("lhasa")) return;
  testutil::TempTree tree;
  std::string path = tree.at("t.lzh");
  Bytes archive = codec_test::level2_archive(m.id, "data.bin", packed, data);
  testutil::write_file(path, std::string(archive.begin(), archive.end()));
  auto p = testutil::run_program({"lhasa", "pq", path});
  EXPECT_EQ(p.exit_code, 0) << what << ": " << p.err;
  EXPECT_TRUE(p.out == std::string(data.begin(), data.end())) << what << ": lhasa gave " << p.out.size();
}

class KeptTables : public ::testing::TestWithParam<const char*> {};

TEST_P(KeptTables, MembersCodedOneAfterAnotherDependOnTheirOwnBytesAlone) {
  const Method* m = find_method(GetParam());
  ASSERT_NE(m, nullptr);
  const std::vector<Bytes> members = mixed_members();
  std::vector<Bytes> first;
  for (const Bytes& d : members) first.push_back(codec_test::encode_with(*m, d));
  // Backwards, then each between two others: every member now follows
  // others than before.
  for (size_t i = members.size(); i-- > 0;)
    EXPECT_TRUE(codec_test::encode_with(*m, members[i]) == first[i]) << "backwards, member " << i;
  for (size_t i = 0; i < members.size(); ++i) {
    (void)codec_test::encode_with(*m, members[(i + 3) % members.size()]);
    EXPECT_TRUE(codec_test::encode_with(*m, members[i]) == first[i]) << "after another, member " << i;
  }
  // After its own bytes one place further on: whatever the tables kept of
  // those would be found as matches.
  for (size_t i = 0; i < members.size(); ++i) {
    Bytes shifted = members[i];
    shifted.insert(shifted.begin(), 'y');
    (void)codec_test::encode_with(*m, shifted);
    EXPECT_TRUE(codec_test::encode_with(*m, members[i]) == first[i]) << "after itself, member " << i;
  }
  for (size_t i = 0; i < members.size(); ++i) {
    Bytes out;
    ASSERT_EQ(codec_test::decode_with(*m, first[i], members[i].size(), &out).status, CodecStatus::kOk);
    EXPECT_TRUE(out == members[i]) << "member " << i;
    expect_lhasa_reads(*m, first[i], members[i], "member " + std::to_string(i));
  }
  if (!testutil::have_command("lhasa")) GTEST_SKIP() << "lhasa not installed";
}

TEST_P(KeptTables, CodersOnManyThreadsAtOnceGiveTheStreamsOfOne) {
  const Method* m = find_method(GetParam());
  ASSERT_NE(m, nullptr);
  const std::vector<Bytes> members = mixed_members();
  std::vector<Bytes> alone;
  for (const Bytes& d : members) alone.push_back(codec_test::encode_with(*m, d));
  constexpr int kThreads = 6;
  constexpr int kRounds = 3;
  std::vector<std::vector<Bytes>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r)
        for (size_t k = 0; k < members.size(); ++k) {
          size_t i = (k + static_cast<size_t>(t)) % members.size();
          got[t].push_back(codec_test::encode_with(*m, members[i]));
        }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), kRounds * members.size());
    for (size_t n = 0; n < got[t].size(); ++n) {
      size_t i = (n % members.size() + static_cast<size_t>(t)) % members.size();
      EXPECT_TRUE(got[t][n] == alone[i]) << "thread " << t << ", member " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, KeptTables, ::testing::Values("-lh5-", "-lh6-", "-lh7-"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string s = info.param;
                           return s.substr(1, 3);
                         });

// A finder reset after other bytes finds what a new one finds: the bytes
// before are the same ones, shifted, so that anything left of them in the
// tables would be found.
TEST(MatchFinderReset, FindsWhatANewFinderFinds) {
  const uint32_t window = 8192;
  struct Shape {
    uint32_t before_positions;
    int before_bits;
    int bits;
  };
  // Tables as large, larger and smaller than the next user needs.
  const Shape shapes[] = {{50000, 14, 14}, {60000, 15, 14}, {20000, 12, 14}};
  Bytes b = codec_test::text_bytes(40000, 72);
  b.resize(b.size() + 8, 0);
  const uint32_t n = 40000;
  for (const Shape& sh : shapes) {
    Bytes a(b.begin() + 100, b.end());
    a.insert(a.begin(), 100, 'q');
    a.resize(sh.before_positions + 8, 'z');
    lzh::MatchFinder used(window, sh.before_positions, sh.before_bits);
    for (uint32_t p = 0; p + lzh::kMinMatch <= sh.before_positions; ++p) used.insert(a.data(), p);
    used.reset(window, n, sh.bits);
    lzh::MatchFinder fresh(window, n, sh.bits);
    for (uint32_t p = 0; p + lzh::kMinMatch <= n; ++p) {
      int max_len = static_cast<int>(std::min<uint32_t>(lzh::kMaxMatch, n - p));
      lzh::Match x = used.find(b.data(), p, max_len, 0, 64, lzh::kMaxMatch);
      lzh::Match y = fresh.find(b.data(), p, max_len, 0, 64, lzh::kMaxMatch);
      ASSERT_EQ(x.len, y.len) << "at " << p << " after " << sh.before_positions;
      ASSERT_EQ(x.dist, y.dist) << "at " << p << " after " << sh.before_positions;
    }
  }
}

TEST(KeptObjects, ThePoolHoldsNoMoreThanWereInUseAtOnce) {
  KeptObjects<std::vector<int>> pool;
  auto a = pool.take();
  auto b = pool.take();
  std::vector<int>* pa = a.get();
  a->push_back(1);
  pool.give_back(std::move(a));
  pool.give_back(std::move(b));
  EXPECT_EQ(pool.kept(), 2u);
  // This thread gave back a, then b: it gets b, then a, then a new one.
  auto c = pool.take();
  auto d = pool.take();
  EXPECT_EQ(d.get(), pa);
  EXPECT_EQ(d->size(), 1u);  // as it was given back: the user resets it
  auto e = pool.take();
  EXPECT_EQ(pool.kept(), 0u);
  pool.give_back(std::move(c));
  pool.give_back(std::move(d));
  pool.give_back(std::move(e));
  EXPECT_EQ(pool.kept(), 3u);
}

TEST(KeptObjects, AThreadGetsBackWhatItGaveBackLast) {
  KeptObjects<int> pool;
  auto mine = pool.take();
  int* p = mine.get();
  pool.give_back(std::move(mine));
  // Another thread gives one back after it: this thread still gets its own.
  std::thread([&] { pool.give_back(std::make_unique<int>(5)); }).join();
  auto again = pool.take();
  EXPECT_EQ(again.get(), p);
  auto other = pool.take();
  EXPECT_EQ(*other, 5);
}

}  // namespace
