// Archives from many other writers: LHA.EXE lists, tests and extracts each
// with the same names (without case) and bytes as lhasa.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/lha_test_peers.h"
#include "tests/testutil/shared_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMacBinaryHeader = 128;

enum Expect {
  kSame,            // exit 0, the same files as lhasa
  kLhasaShort,      // exit 0 or 1; lhasa misses files we extract (its own limits)
  kSymlinks,        // exit 0: link members are made as links, as lhasa makes them
  kRefused,         // exit 1: nothing may be written (hostile or broken)
  kForeignLh7,      // LHark's own -lh7- variant, which 7-Zip and bsdtar reject too
  kLinkAttack,      // a link, then a file "through" it: the link is made, the file refused, nothing outside
  kWide,            // 64-bit sizes; lhasa cuts them to 32 bits, so only l and t are checked
};

Expect expectation(const std::string& name) {
  static const std::map<std::string, Expect> special = {
      {"lh2_222__easubdir", kLhasaShort},   // a member "subdir" holds OS/2 data, then files below it
      {"lha_amiga_122__lh0_dirs_bug", kLhasaShort},
      {"lha_osk_201__h0_subdir", kLhasaShort},
      {"lha_unix114i__h0_subdir", kLhasaShort},
      {"regression__dotdot", kRefused},
      {"regression__truncated", kRefused},  // lhasa itself reports a CRC error
      {"lhark04d__lh7", kForeignLh7},
      {"lhark04d__lh7_long", kForeignLh7},
      {"regression__symlink2", kLinkAttack},
      {"regression__symlink3", kLinkAttack},
      {"morphos_lha_2717__h2_huge", kWide},
  };
  auto it = special.find(name);
  if (it != special.end()) return it->second;
  if (name.find("symlink") != std::string::npos) return kSymlinks;
  return kSame;
}

std::vector<std::string> sample_names() {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(testutil::shared_path("lzh-samples"), ec)) {
    if (e.path().extension() == ".lzh") v.push_back(e.path().stem().string());
  }
  std::sort(v.begin(), v.end());
  if (v.empty()) v.push_back(testutil::kSharedAbsentParam);
  return v;
}

// Files only, links dropped, names without case.
std::map<std::string, std::string> comparable(const std::map<std::string, std::string>& tree) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : lha_test::lower_names(lha_test::files_only(tree))) {
    if (k.back() != '@') out[k] = v;
  }
  return out;
}

class SampleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SampleTest, MatchesLhasa) {
  ZARBEL_NEED_SHARED("lzh-samples");
  const std::string name = GetParam();
  const std::string archive = testutil::shared_path("lzh-samples/" + name + ".lzh");
  const Expect e = expectation(name);
  testutil::TempTree t;
  t.mkdir("mine/target");

  testutil::ProgramResult l = lha_test::run_lha({"l", archive}, t.path());
  testutil::ProgramResult v = lha_test::run_lha({"t", archive}, t.path());
  if (e == kWide) {
    EXPECT_EQ(l.exit_code, 0) << l.err;
    EXPECT_NE(l.out.find(" 4718592000 "), std::string::npos) << l.out;
    EXPECT_EQ(v.exit_code, 0) << v.err;
    return;
  }
  testutil::ProgramResult x = lha_test::run_lha({"x", archive}, t.at("mine/target"));
  std::map<std::string, std::string> mine = comparable(lha_test::read_tree(t.at("mine/target")));
  // Nothing ever lands beside the target.
  EXPECT_EQ(lha_test::read_tree(t.at("mine")).size(), lha_test::read_tree(t.at("mine/target")).size() + 1);

  if (e == kRefused) {
    EXPECT_NE(x.exit_code, 0);
    EXPECT_TRUE(mine.empty());
    EXPECT_NE(x.err.find("error"), std::string::npos);
    return;
  }
  if (e == kLinkAttack) {
    EXPECT_EQ(x.exit_code, 1);
    EXPECT_NE(x.err.find("etc\\passwd: a symbolic link is in the way"), std::string::npos) << x.err;
    EXPECT_TRUE(fs::is_symlink(t.at("mine/target/etc")));
    return;
  }
  if (e == kForeignLh7) {
    EXPECT_NE(v.exit_code, 0);
    EXPECT_NE(x.exit_code, 0);
    return;
  }
  EXPECT_EQ(l.exit_code, 0) << l.err;
  EXPECT_EQ(v.exit_code, 0) << v.err;
  if (e == kSame) {
    EXPECT_EQ(x.exit_code, 0) << x.err;
  }
  if (e == kSymlinks) {
    EXPECT_EQ(x.exit_code, 0) << x.err;
  }

  if (!lha_test::have_peer(lha_test::Peer::kLhasa)) GTEST_SKIP() << "lhasa not installed";
  lha_test::peer_extract(lha_test::Peer::kLhasa, archive, t.at("lhasa"));
  if (e == kSymlinks) {
    // The same links, to the same targets.
    std::map<std::string, std::string> my_links, their_links;
    std::error_code ec;
    for (const auto& [k, v] : lha_test::read_tree(t.at("lhasa")))
      if (k.back() == '@') their_links[k] = fs::read_symlink(t.at("lhasa/" + k.substr(0, k.size() - 1)), ec);
    for (const auto& [k, v] : lha_test::read_tree(t.at("mine/target")))
      if (k.back() == '@') my_links[k] = fs::read_symlink(t.at("mine/target/" + k.substr(0, k.size() - 1)), ec);
    EXPECT_EQ(my_links, their_links);
  }
  std::map<std::string, std::string> theirs = comparable(lha_test::read_tree(t.at("lhasa")));
  if (e == kLhasaShort) {
    for (const auto& [k, content] : theirs) {
      ASSERT_TRUE(mine.count(k)) << k;
      EXPECT_TRUE(mine[k] == content) << k;
    }
    EXPECT_GT(mine.size(), theirs.size());
    return;
  }
  // MacLHA stores MacBinary; lhasa unwraps the data fork, we keep the
  // member's bytes as stored (their CRC is over the wrapper).
  const bool macbinary = name.rfind("maclha", 0) == 0;
  std::set<std::string> mine_names, their_names;
  for (const auto& kv : mine) mine_names.insert(kv.first);
  for (const auto& kv : theirs) their_names.insert(kv.first);
  EXPECT_EQ(mine_names, their_names);
  for (const auto& [k, content] : theirs) {
    auto it = mine.find(k);
    if (it == mine.end()) continue;
    const std::string& m = it->second;
    bool same = m == content || (macbinary && m.size() >= kMacBinaryHeader + content.size() &&
                                 m.compare(kMacBinaryHeader, content.size(), content) == 0);
    EXPECT_TRUE(same) << k << ": ours " << m.size() << " bytes, lhasa's " << content.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTest, ::testing::ValuesIn(sample_names()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param;
                           for (char& c : n) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

// Archives made here by jlha-utils' archiver read back the same way.
TEST(JlhaArchives, ReadBack) {
  if (!testutil::have_command("jlha")) GTEST_SKIP() << "jlha not installed";
  testutil::TempTree t;
  t.write("src/doc/readme.txt", std::string(20000, 'r') + "end\n");
  t.write("src/data.bin", std::string(5000, '\x01') + std::string(3000, '\xfe'));
  t.write("src/empty", "");
  for (const char* method : {"-ao5", "-ao6", "-ao7", "-az"}) {
    SCOPED_TRACE(method);
    std::string arc = t.at(std::string("j") + (method + 2) + ".lzh");
    testutil::ProgramResult j = lha_test::run_in({"jlha", method, arc, "doc/readme.txt", "data.bin", "empty"},
                                                  t.at("src"));
    ASSERT_EQ(j.exit_code, 0) << j.out << j.err;
    std::string dest = t.at(std::string("x") + (method + 2));
    t.mkdir(std::string("x") + (method + 2));
    testutil::ProgramResult v = lha_test::run_lha({"t", arc}, t.path());
    EXPECT_EQ(v.exit_code, 0) << v.err;
    testutil::ProgramResult x = lha_test::run_lha({"x", arc}, dest);
    EXPECT_EQ(x.exit_code, 0) << x.err;
    EXPECT_TRUE(comparable(lha_test::read_tree(dest)) == comparable(lha_test::read_tree(t.at("src"))));
  }
}

}  // namespace
