// Chunked encoding on threads: one stream whatever the thread count, read
// back by our decoder and by lhasa, 7-Zip and libarchive.
#include "codec/compress/parallel_encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "codec/common/codec_test_support.h"
#include "codec/common/lzh_codec.h"
#include "codec/compress/chunk_pool.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace {

using codec_test::Bytes;
using codec_test::period;
constexpr size_t kC = kParallelChunkBytes;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

struct Input {
  const char* name;
  std::function<Bytes()> make;
};

const Input kInputs[] = {
    {"text_3_5_chunks", [] { return codec_test::text_bytes(kC * 7 / 2, 81); }},
    // The last chunk is exactly one chunk long.
    {"period_2_chunks", [] { return period(3000, 2 * kC, 82); }},
    // Blocks of one symbol cost almost nothing; the tail is a few bytes.
    {"zeros_3_chunks_plus_5", [] { return Bytes(3 * kC + 5, 0); }},
    {"mixed",
     [] {
       return concat({codec_test::random_bytes(kC / 2 + 7, 83), codec_test::text_bytes(kC, 84),
                      Bytes(kC + 3, 'z'), codec_test::text_bytes(kC / 3, 85)});
     }},
    // Below two chunks there is one chunk: the serial stream.
    {"just_under_2_chunks", [] { return codec_test::text_bytes(2 * kC - 1, 86); }},
    {"small", [] { return Bytes{'a', 'b', 'c'}; }},
    {"empty", [] { return Bytes{}; }},
};

Bytes encode_par(const Method& m, const Bytes& data, int threads, CodecResult* res = nullptr) {
  codec_test::MemSource src(data, 65537);
  codec_test::MemSink sink;
  CodecResult r = encode_parallel(m, src, sink, threads);
  if (res) *res = r;
  return sink.bytes;
}

int all_threads() { return std::max(2, static_cast<int>(std::thread::hardware_concurrency())); }

// lhasa, 7-Zip and libarchive extract the stream, as one member, to `data`.
void expect_peers_extract(const char* id, const Bytes& packed, const Bytes& data) {
  testutil::TempTree tree;
  std::string path = tree.at("t.lzh");
  Bytes archive = codec_test::level2_archive(id, "data.bin", packed, data);
  testutil::write_file(path, std::string(archive.begin(), archive.end()));
  std::string want(data.begin(), data.end());
  auto lhasa = testutil::run_program({"lhasa", "pq", path});
  EXPECT_TRUE(lhasa.out == want) << "lhasa: " << lhasa.out.size() << " bytes";
  auto sz_t = testutil::run_program({"7zz", "t", path});
  EXPECT_EQ(sz_t.exit_code, 0) << sz_t.out << sz_t.err;
  auto sz = testutil::run_program({"7zz", "e", "-so", path});
  EXPECT_TRUE(sz.out == want) << "7zz: " << sz.out.size() << " bytes " << sz.err;
  auto bsd = testutil::run_program({"bsdtar", "-xOf", path});
  EXPECT_EQ(bsd.exit_code, 0) << bsd.err;
  EXPECT_TRUE(bsd.out == want) << "bsdtar: " << bsd.out.size() << " bytes " << bsd.err;
}

class Parallel : public ::testing::TestWithParam<std::tuple<const char*, size_t>> {};

TEST_P(Parallel, SameStreamForEveryThreadCountAndItDecodes) {
  const Method* m = find_method(std::get<0>(GetParam()));
  const Input& in = kInputs[std::get<1>(GetParam())];
  Bytes data = in.make();

  CodecResult r1;
  Bytes one = encode_par(*m, data, 1, &r1);
  ASSERT_EQ(r1.status, CodecStatus::kOk);
  EXPECT_EQ(r1.in_bytes, data.size());
  EXPECT_EQ(r1.out_bytes, one.size());
  EXPECT_EQ(r1.crc, codec_test::crc_of(data));
  for (int t : {2, 7, all_threads()}) {
    SCOPED_TRACE(t);
    CodecResult rt;
    Bytes many = encode_par(*m, data, t, &rt);
    EXPECT_EQ(rt.status, CodecStatus::kOk);
    EXPECT_EQ(rt.crc, r1.crc);
    EXPECT_EQ(rt.out_bytes, r1.out_bytes);
    EXPECT_TRUE(many == one);
  }
  if (data.size() < 2 * kC) {
    EXPECT_TRUE(one == codec_test::encode_with(*m, data));
  }

  Bytes back;
  CodecResult d = codec_test::decode_with(*m, one, data.size(), &back);
  ASSERT_EQ(d.status, CodecStatus::kOk);
  EXPECT_EQ(d.crc, r1.crc);
  EXPECT_TRUE(back == data);
  // Empty data has no stream, and no other reader takes an empty one.
  if (!data.empty()) expect_peers_extract(m->id, one, data);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, Parallel,
    ::testing::Combine(::testing::Values("-lh5-", "-lh6-", "-lh7-"),
                       ::testing::Range<size_t>(0, std::size(kInputs))),
    [](const ::testing::TestParamInfo<Parallel::ParamType>& info) {
      return std::string(std::get<0>(info.param)).substr(1, 3) + "_" +
             kInputs[std::get<1>(info.param)].name;
    });

TEST(Parallel, OtherReadersExtractTheJoinedStream) {
  Bytes data = concat({codec_test::text_bytes(kC + 1234, 91), Bytes(kC, 0),
                       codec_test::random_bytes(kC / 4, 92), Bytes(kC + 9, 0)});
  for (const char* id : {"-lh5-", "-lh6-", "-lh7-"}) {
    SCOPED_TRACE(id);
    const Method* m = find_method(id);
    expect_peers_extract(id, encode_par(*m, data, 4), data);
  }
}

// Each chunk reaches back into the window before it: data repeating with a
// period inside the window costs about what the serial stream costs, where
// unprimed chunks would pay a period of literals each.
TEST(Parallel, ChunksMatchIntoThePrecedingWindow) {
  for (const char* id : {"-lh5-", "-lh7-"}) {
    SCOPED_TRACE(id);
    const Method* m = find_method(id);
    Bytes data = period((size_t{1} << m->dict_bits) / 2, 4 * kC, 93);
    size_t serial = codec_test::encode_with(*m, data).size();
    size_t chunked = encode_par(*m, data, 3).size();
    EXPECT_LE(chunked, serial + 4 * 64);
  }
}

using codec_test::FailingSink;
using codec_test::FailingSource;

TEST(Parallel, ReadAndWriteFailuresAreReported) {
  const Method* m = find_method("-lh5-");
  Bytes data = codec_test::text_bytes(5 * kC, 94);
  for (int t : {1, 4}) {
    SCOPED_TRACE(t);
    for (size_t good : {size_t{1000}, kC * 5 / 2}) {
      FailingSource bad_in(data, good);
      codec_test::MemSink sink;
      EXPECT_EQ(encode_parallel(*m, bad_in, sink, t).status,
                CodecStatus::kReadError);
    }
    for (size_t good : {size_t{0}, kC / 2}) {
      codec_test::MemSource src(data);
      FailingSink bad_out(good);
      EXPECT_EQ(encode_parallel(*m, src, bad_out, t).status,
                CodecStatus::kWriteError);
    }
  }
}

// Members coded at once on one pool each get the stream they get alone,
// however few the pool's threads and slots, with or without a thread that
// helps; a member that fails to read gives its slots back to the others.
struct PoolShape {
  const char* name;
  int own_threads;  // besides the one per member
  size_t max_chunks;
  bool helper;  // another thread runs queued chunks too
};

class SharedPool : public ::testing::TestWithParam<PoolShape> {};

TEST_P(SharedPool, MembersAtOnceGetTheirOwnStreams) {
  const PoolShape& shape = GetParam();
  const Method* m = find_method("-lh5-");
  const std::vector<Bytes> inputs = {
      codec_test::text_bytes(3 * kC + 11, 101), period(5000, 2 * kC, 102),
      concat({codec_test::random_bytes(kC, 103), codec_test::text_bytes(kC * 3 / 2, 104)}),
      codec_test::text_bytes(2 * kC - 1, 105), codec_test::text_bytes(4 * kC, 106)};
  std::vector<Bytes> want;
  for (const Bytes& d : inputs) want.push_back(encode_par(*m, d, 1));

  ChunkPool pool(shape.own_threads, shape.max_chunks);
  std::vector<Bytes> got(inputs.size());
  std::vector<CodecResult> res(inputs.size());
  CodecResult failed;
  std::vector<std::thread> members;
  for (size_t i = 0; i < inputs.size(); ++i) {
    members.emplace_back([&, i] {
      codec_test::MemSource src(inputs[i], 65537);
      codec_test::MemSink sink;
      res[i] = encode_parallel(*m, src, sink, pool, inputs.size() - i);
      got[i] = sink.bytes;
    });
  }
  members.emplace_back([&] {
    FailingSource bad(inputs[0], kC * 5 / 2);
    codec_test::MemSink sink;
    failed = encode_parallel(*m, bad, sink, pool, 0);
  });
  CodecResult unwritten;
  members.emplace_back([&] {
    codec_test::MemSource src(inputs[4]);
    FailingSink bad_out(kC / 3);
    unwritten = encode_parallel(*m, src, bad_out, pool, 1);
  });
  std::atomic<bool> stop{false};
  std::thread helper;
  if (shape.helper) {
    helper = std::thread([&] {
      while (!stop)
        if (!pool.help()) std::this_thread::yield();
    });
  }
  for (auto& t : members) t.join();
  stop = true;
  if (helper.joinable()) helper.join();

  EXPECT_FALSE(pool.has_queued());
  // Every member is over, the failed ones too: the pool holds no buffers.
  EXPECT_EQ(pool.buffers_kept(), 0u);
  EXPECT_EQ(failed.status, CodecStatus::kReadError);
  EXPECT_EQ(unwritten.status, CodecStatus::kWriteError);
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(res[i].status, CodecStatus::kOk);
    EXPECT_EQ(res[i].crc, codec_test::crc_of(inputs[i]));
    EXPECT_TRUE(got[i] == want[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SharedPool,
                         ::testing::Values(PoolShape{"thread_per_member_one_slot", 0, 1, false},
                                           PoolShape{"thread_per_member", 0, 4, false},
                                           PoolShape{"helper_one_slot", 0, 1, true},
                                           PoolShape{"more_threads_one_slot", 2, 1, false},
                                           PoolShape{"more_threads_and_helper", 3, 6, true}),
                         [](const ::testing::TestParamInfo<PoolShape>& info) {
                           return std::string(info.param.name);
                         });

// The input buffers of coded chunks serve the next ones read: a few at most
// are kept, whatever the member's length and the slots, and none once the
// member is over; the stream is the one a single thread makes.
TEST(Parallel, PoolBuffersAreBoundedAndGoWithTheLastMember) {
  const Method* m = find_method("-lh5-");
  const Bytes data = concat({codec_test::text_bytes(6 * kC, 107), codec_test::random_bytes(2 * kC, 108),
                             codec_test::text_bytes(4 * kC + 77, 109)});
  const Bytes want = encode_par(*m, data, 1);
  for (size_t slots : {size_t{1}, size_t{3}, size_t{8}}) {
    SCOPED_TRACE(slots);
    ChunkPool pool(2, slots);
    struct Watching : codec_test::MemSink {
      ChunkPool* pool = nullptr;
      size_t most = 0;
      bool put(const uint8_t* p, size_t n) override {
        most = std::max(most, pool->buffers_kept());
        return MemSink::put(p, n);
      }
    } sink;
    sink.pool = &pool;
    codec_test::MemSource src(data, 65537);
    CodecResult r = encode_parallel(*m, src, sink, pool, 0);
    EXPECT_EQ(r.status, CodecStatus::kOk);
    EXPECT_TRUE(sink.bytes == want);
    EXPECT_LE(sink.most, kKeptChunkInputs);
    EXPECT_EQ(pool.buffers_kept(), 0u);
  }
}

// Slots given to a pool while its members are coded take effect at once
// and change no stream.
TEST(Parallel, APoolWidenedMidwayGivesTheSameStreams) {
  const Method* m = find_method("-lh5-");
  const Bytes a = codec_test::text_bytes(9 * kC + 5, 110);
  const Bytes b = concat({codec_test::random_bytes(3 * kC, 111), codec_test::text_bytes(3 * kC, 112)});
  const Bytes want_a = encode_par(*m, a, 1), want_b = encode_par(*m, b, 1);
  ChunkPool pool(1, 1);
  struct Widening : codec_test::MemSink {
    ChunkPool* pool = nullptr;
    bool put(const uint8_t* p, size_t n) override {
      if (pool && bytes.size() > kC / 4) {
        pool->widen(6);
        pool = nullptr;
      }
      return MemSink::put(p, n);
    }
  } sink_a;
  sink_a.pool = &pool;
  codec_test::MemSink sink_b;
  std::thread other([&] {
    codec_test::MemSource src(b, 4096);
    EXPECT_EQ(encode_parallel(*m, src, sink_b, pool, 1).status, CodecStatus::kOk);
  });
  codec_test::MemSource src(a, 65537);
  EXPECT_EQ(encode_parallel(*m, src, sink_a, pool, 0).status, CodecStatus::kOk);
  other.join();
  EXPECT_EQ(sink_a.pool, nullptr);
  EXPECT_TRUE(sink_a.bytes == want_a);
  EXPECT_TRUE(sink_b.bytes == want_b);
}

TEST(Parallel, StoredMethodIsPassedThrough) {
  const Method* m = find_method("-lh0-");
  Bytes data = codec_test::text_bytes(3 * kC, 95);
  CodecResult r;
  Bytes out = encode_par(*m, data, 4, &r);
  EXPECT_EQ(r.status, CodecStatus::kOk);
  EXPECT_EQ(r.crc, codec_test::crc_of(data));
  EXPECT_TRUE(out == data);
}

}  // namespace

namespace {

// A chunk's input is given back to the system as the coder reads past it:
// its pages read as zero afterwards (those that were not zero before), the
// bits are those coded from a buffer left whole, and the window before the
// chunk, further back than the coder reaches, changes nothing.
TEST(Parallel, ACodedChunkGivesItsInputBack) {
  for (const char* name : {"-lh5-", "-lh7-"}) {
    SCOPED_TRACE(name);
    const Method* m = find_method(name);
    const size_t window = size_t{1} << m->dict_bits;
    const Bytes text = codec_test::text_bytes(kC + 3 * 4096 + 11, 120);
    for (size_t prime : {size_t{0}, window, window + 5000}) {
      SCOPED_TRACE(prime);
      ChunkJob job;
      job.method = m;
      job.data.assign(text.begin(), text.end());
      job.prime = prime;
      job.last = false;
      job.run(/*give_back=*/true);
      std::vector<uint8_t> want;
      const size_t skip = prime > window ? prime - window : 0;
      uint64_t bits = lzh::encode_run(*m, text.data() + skip, prime - skip, text.size() - skip, false, want);
      EXPECT_EQ(job.bits, bits);
      EXPECT_TRUE(job.out == want);
      EXPECT_EQ(job.crc, crc16_update(0, text.data() + prime, text.size() - prime));
      ASSERT_EQ(job.data.size(), text.size());
      size_t zero = 0;
      for (uint8_t b : job.data) zero += b == 0;
      // All but the partial pages at either end and the last step read ahead.
      EXPECT_GT(zero, text.size() - (size_t{64} << 10) - 2 * 4096);
    }
  }
}

}  // namespace
