// Members written by this encoder must be read back byte for byte by other
// LZH readers: lhasa, 7-Zip and libarchive (bsdtar). Exit codes alone prove
// little (lhasa exits 0 on a bad header), so the extracted bytes are compared.
#include <gtest/gtest.h>

#include <functional>

#include "codec/common/codec_test_support.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace {

using codec_test::Bytes;

struct Case {
  const char* name;
  std::function<Bytes()> make;
};

const Case kCases[] = {
    {"one_byte", [] { return Bytes{'q'}; }},
    {"two_symbols", [] { return Bytes{0, 1}; }},
    {"tiny_run", [] { return Bytes(9, 'z'); }},
    {"text", [] { return codec_test::text_bytes(250000, 41); }},
    {"literals_65535", [] { return codec_test::unique_trigrams(65535); }},
    {"literals_65537", [] { return codec_test::unique_trigrams(65537); }},
    {"random", [] { return codec_test::random_bytes(100000, 42); }},
    // Tokens of one symbol each: blocks cost almost no bits.
    {"zeros", [] { return Bytes(5 << 20, 0); }},
    {"zeros_plus_one",
     [] {
       Bytes b(300000, 0);
       b.push_back(1);
       return b;
     }},
    {"literals_then_long_match",
     [] {
       Bytes b = codec_test::random_bytes(16386, 43);
       b.insert(b.end(), b.begin(), b.begin() + 256);
       return b;
     }},
    {"period_64k",
     [] {
       Bytes unit = codec_test::random_bytes(65536, 44);
       Bytes b;
       for (int i = 0; i < 3; ++i) b.insert(b.end(), unit.begin(), unit.end());
       return b;
     }},
};

class Interop : public ::testing::TestWithParam<std::tuple<const char*, size_t>> {};

TEST_P(Interop, OtherReadersExtractTheInput) {
  const Method* m = find_method(std::get<0>(GetParam()));
  const Case& c = kCases[std::get<1>(GetParam())];
  Bytes data = c.make();
  Bytes packed = codec_test::encode_with(*m, data);
  testutil::TempTree tree;
  std::string path = tree.at("t.lzh");
  Bytes archive = codec_test::level2_archive(m->id, "data.bin", packed, data);
  testutil::write_file(path, std::string(archive.begin(), archive.end()));
  std::string want(data.begin(), data.end());

  auto lhasa_t = testutil::run_program({"lhasa", "t", path});
  EXPECT_EQ(lhasa_t.exit_code, 0) << lhasa_t.out << lhasa_t.err;
  EXPECT_NE(lhasa_t.out.find("- Tested"), std::string::npos) << lhasa_t.out;
  auto lhasa_p = testutil::run_program({"lhasa", "pq", path});
  EXPECT_TRUE(lhasa_p.out == want) << "lhasa: " << lhasa_p.out.size() << " bytes";

  auto sz_t = testutil::run_program({"7zz", "t", path});
  EXPECT_EQ(sz_t.exit_code, 0) << sz_t.out << sz_t.err;
  auto sz_x = testutil::run_program({"7zz", "e", "-so", path});
  EXPECT_TRUE(sz_x.out == want) << "7zz: " << sz_x.out.size() << " bytes " << sz_x.err;

  auto bsd = testutil::run_program({"bsdtar", "-xOf", path});
  EXPECT_EQ(bsd.exit_code, 0) << bsd.err;
  EXPECT_TRUE(bsd.out == want) << "bsdtar: " << bsd.out.size() << " bytes " << bsd.err;
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, Interop,
    ::testing::Combine(::testing::Values("-lh5-", "-lh6-", "-lh7-"),
                       ::testing::Range<size_t>(0, std::size(kCases))),
    [](const ::testing::TestParamInfo<Interop::ParamType>& info) {
      return std::string(std::get<0>(info.param)).substr(1, 3) + "_" +
             kCases[std::get<1>(info.param)].name;
    });

// jlha (Java) as a fourth reader, on one multi-block member per method. The
// data ends in text: jlha loses a last match whose bits end the stream (it
// does so on its own archives of zeros too).
TEST(Interop, JlhaExtractsTheInput) {
  if (!testutil::have_command("jlha")) GTEST_SKIP() << "jlha not installed";
  Bytes data = codec_test::text_bytes(200000, 45);
  Bytes zeros(200000, 0);
  data.insert(data.end(), zeros.begin(), zeros.end());
  Bytes tail = codec_test::text_bytes(3000, 46);
  data.insert(data.end(), tail.begin(), tail.end());
  for (const char* id : {"-lh5-", "-lh6-", "-lh7-"}) {
    SCOPED_TRACE(id);
    const Method* m = find_method(id);
    testutil::TempTree tree;
    Bytes archive = codec_test::level2_archive(id, "data.bin", codec_test::encode_with(*m, data), data);
    testutil::write_file(tree.at("t.lzh"), std::string(archive.begin(), archive.end()));
    testutil::ProgramOptions o;
    o.cwd = tree.path();
    tree.mkdir("out");
    auto r = testutil::run_program({"jlha", "xw=out", "t.lzh"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(tree.read("out/data.bin") == std::string(data.begin(), data.end()));
  }
}

}  // namespace
