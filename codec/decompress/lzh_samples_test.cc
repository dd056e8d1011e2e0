// Decoding members written by other archivers: every -lh0/5/6/7- member of
// the sample archives, and archives jlha makes here, must decode to what
// lhasa extracts, with the CRC from the header.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include "codec/common/codec_test_support.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/shared_fixtures.h"
#include "tests/testutil/temp_tree.h"

namespace {

using codec_test::Bytes;

std::vector<std::string> sample_archives() {
  std::vector<std::string> names;
  std::string dir = testutil::shared_path("lzh-samples");
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.substr(n.size() - 4) == ".lzh") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back(std::string(testutil::kSharedAbsentParam) + ".lzh");
  return names;
}

bool is_data_method(const std::string& id) {
  return id == "-lh0-" || id == "-lh5-" || id == "-lh6-" || id == "-lh7-";
}

// LHark 0.4d writes its own variant under the -lh7- id; only lhasa reads it
// (7-Zip and libarchive reject it too), and it is no part of this format.
bool is_lhark_variant(const std::string& archive_name) {
  return archive_name.rfind("lhark04d__lh7", 0) == 0;
}

// Decodes every data member and checks its CRC; returns the members' bytes
// one after another (what `lhasa pq` and `7zz e -so` print).
Bytes decode_all(const std::string& path, int* decoded, bool expect_errors = false,
                 bool* truncated = nullptr) {
  Bytes archive = codec_test::to_bytes(testutil::read_file(path));
  std::vector<codec_test::Member> members;
  EXPECT_TRUE(codec_test::read_members(archive, &members)) << path;
  Bytes all;
  for (const auto& m : members) {
    if (!is_data_method(m.method)) continue;
    SCOPED_TRACE(m.name);
    const Method* method = find_method(m.method);
    Bytes out;
    CodecResult r = codec_test::decode_with(*method, m.packed, m.original_size, &out);
    ++*decoded;
    if (m.truncated && truncated) *truncated = true;
    if (m.truncated || expect_errors) {
      EXPECT_TRUE(r.status == CodecStatus::kDataError || r.crc != m.crc);
      continue;
    }
    EXPECT_EQ(r.status, CodecStatus::kOk);
    EXPECT_EQ(out.size(), m.original_size);
    EXPECT_EQ(r.crc, m.crc);
    EXPECT_EQ(codec_test::crc_of(out), m.crc);
    all.insert(all.end(), out.begin(), out.end());
  }
  return all;
}

class Samples : public ::testing::TestWithParam<std::string> {};

// lhasa drops MacBinary headers and stops listing at some odd level-0
// directory entries, so a member list matching either lhasa or 7-Zip passes.
TEST_P(Samples, MembersDecodeLikeOtherReaders) {
  ZARBEL_NEED_SHARED("lzh-samples");
  std::string path = testutil::shared_path("lzh-samples/" + GetParam());
  int decoded = 0;
  bool truncated = false;
  Bytes mine = decode_all(path, &decoded, is_lhark_variant(GetParam()), &truncated);
  if (is_lhark_variant(GetParam()) || truncated) return;  // peers print partial output
  testutil::ProgramResult lhasa = testutil::run_program({"lhasa", "pq", path});
  if (mine == codec_test::to_bytes(lhasa.out)) return;
  testutil::ProgramResult sz = testutil::run_program({"7zz", "e", "-so", path});
  EXPECT_TRUE(mine == codec_test::to_bytes(sz.out))
      << mine.size() << " bytes here, " << lhasa.out.size() << " from lhasa, " << sz.out.size()
      << " from 7zz";
}

INSTANTIATE_TEST_SUITE_P(Archives, Samples, ::testing::ValuesIn(sample_archives()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param.substr(0, info.param.size() - 4);
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(Samples, AllMethodsOccur) {
  ZARBEL_NEED_SHARED("lzh-samples");
  int seen[8] = {};
  for (const std::string& name : sample_archives()) {
    Bytes archive =
        codec_test::to_bytes(testutil::read_file(testutil::shared_path("lzh-samples/" + name)));
    std::vector<codec_test::Member> members;
    codec_test::read_members(archive, &members);
    for (const auto& m : members)
      if (is_data_method(m.method)) ++seen[m.method[3] - '0'];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[5], 0);
  EXPECT_GT(seen[6], 0);
  EXPECT_GT(seen[7], 0);
}

// jlha (a Java LHA) as a second writer, on data with more structure than the samples.
TEST(JlhaArchives, DecodeLikeLhasa) {
  if (!testutil::have_command("jlha")) GTEST_SKIP() << "jlha not installed";
  testutil::TempTree tree;
  Bytes text = codec_test::text_bytes(400000, 31);
  Bytes mixed = codec_test::random_bytes(30000, 32);
  mixed.insert(mixed.end(), 100000, 0);
  mixed.insert(mixed.end(), text.begin(), text.begin() + 70000);
  tree.write("text.txt", std::string(text.begin(), text.end()));
  tree.write("mixed.bin", std::string(mixed.begin(), mixed.end()));
  tree.write("small.txt", "hello, hello, hello\n");
  for (const char* cmd : {"a", "ao6", "ao7"}) {
    SCOPED_TRACE(cmd);
    std::string archive = std::string("j_") + cmd + ".lzh";
    testutil::ProgramOptions o;
    o.cwd = tree.path();
    auto made = testutil::run_program({"jlha", cmd, archive, "text.txt", "mixed.bin", "small.txt"}, o);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    int decoded = 0;
    Bytes mine = decode_all(tree.at(archive), &decoded);
    EXPECT_EQ(decoded, 3);
    auto peer = testutil::run_program({"lhasa", "pq", tree.at(archive)});
    EXPECT_TRUE(mine == codec_test::to_bytes(peer.out));
  }
}

}  // namespace
