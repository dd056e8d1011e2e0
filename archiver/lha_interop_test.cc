// Archives written by LHA.EXE, read back by lhasa, 7-Zip and bsdtar:
// listings and extracted bytes must match what went in.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "archiver/lha_test_peers.h"
#include "common/cp932.h"

namespace {

using lha_test::Peer;

// Repeated words make data that compresses well. The generator is used directly with a remainder,
// since the standard fixes its sequence but not that of the library's distributions; the last word
// is trimmed to reach exactly n bytes.
std::string text_data(size_t n, unsigned seed) {
  static const char* words[] = {"backup ", "archive ", "drive ", "C:\\TMP ", "directory\n", "lister ",
                                "0123 ", "Shift-JIS ", "the ", "of ", "and ", "to ", "files ", "\n"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % (sizeof words / sizeof *words)];
  s.resize(n);
  return s;
}

// Bytes without a pattern, which the methods cannot shrink.
std::string random_data(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

struct File {
  std::string rel;      // host path below the source folder, '/'-separated (UTF-8)
  std::string content;
  bool dir = false;     // a directory named in the list
};

struct Case {
  const char* label;
  std::string switches;        // switch word, may be empty
  std::vector<File> files;
  bool with_paths = true;      // names expected with their folders
  bool ascii_names = true;     // 7-Zip on Linux does not decode code page 932 names
};

// The separators are changed after the conversion. In code page 932 the second byte of a character
// can be a backslash but never a slash, so replacing byte by byte cannot damage a character.
std::string dos_of(const std::string& rel) {
  std::string cp;
  EXPECT_TRUE(utf8_to_cp932(rel, &cp)) << rel;
  for (char& c : cp) {
    if (c == '/') c = '\\';
  }
  return cp;
}

std::vector<Case> cases() {
  std::vector<Case> v;
  // Each method switch meets text, random bytes and a long run of zeros, which makes 12 cases.
  for (const char* m : {"-xo5", "-xo6", "-xo7", "-xz"}) {
    v.push_back({"text", m, {{"src/text.txt", text_data(300000, 1)}}});
    v.push_back({"random", m, {{"src/random.bin", random_data(70000, 2)}}});
    v.push_back({"zeros", m, {{"src/zeros.bin", std::string(1 << 20, '\0')}}});
  }
  v.push_back({"empty", "-x", {{"src/empty.txt", ""}, {"src/one.txt", "1"}}});
  v.push_back({"directory entry", "-x", {{"src/sub", "", true}, {"src/sub/in.txt", "inside\n"}}});
  // No folder: total 39 + n bytes, so n = 217 makes 256.
  v.push_back({"header length 256", "-x0", {{std::string(217, 'n'), "two fifty six\n"}}, false});
  // With a folder: 43 + folder + name bytes = 512.
  v.push_back({"header length 512", "-x",
               {{std::string(234, 'd') + "/" + std::string(235, 'f'), "five twelve\n"}}});
  {
    // Six folders of 180 letters and a slash give 1086 bytes before the file name, while each
    // single name stays under the usual limit of 255.
    std::string deep;
    for (int i = 0; i < 6; ++i) deep += std::string(180, static_cast<char>('a' + i)) + "/";
    v.push_back({"deep path over 1 KiB", "-x", {{deep + "leaf.txt", "deep\n"}}});
  }
  // One member of 4494304 bytes whose nature changes from text to random bytes partway, so the
  // coding has to adapt within it.
  v.push_back({"many blocks", "-xo7", {{"src/big.txt", text_data(4 << 20, 3) + random_data(300000, 4)}}});
  // In code page 932 the second byte of ソ and of 表 is 5C, the backslash, so code that splits paths
  // byte by byte would cut these names in two. The half-width kana take one byte each.
  v.push_back({"Japanese name", "-x",
               {{"src/日本語フォルダ/ソース表.txt", "二バイト\n"}, {"src/ﾊﾝｶｸ.TXT", "kana\n"}}, true, false});
  // Without -x the folders are not stored. The file names must differ, because the expected map is
  // then keyed by the bare name: src/a/one.txt becomes one.txt.
  v.push_back({"names only", "",
               {{"src/a/one.txt", text_data(5000, 5)}, {"src/b/two.txt", text_data(7000, 6)}}, false});
  return v;
}

std::string expected_name(const File& f, bool with_paths) {
  if (with_paths) return f.rel;
  size_t slash = f.rel.rfind('/');
  return slash == std::string::npos ? f.rel : f.rel.substr(slash + 1);
}

class InteropTest : public ::testing::TestWithParam<Case> {};

// The files are written to in, archived through a response file, then unpacked by each reader into
// a folder of its own and compared with want. That map uses read_tree's form, in which a folder's
// key ends in a slash.
TEST_P(InteropTest, PeersReadWhatWeWrite) {
  const Case& c = GetParam();
  testutil::TempTree t;
  std::string list;
  std::map<std::string, std::string> want;
  for (const File& f : c.files) {
    if (f.dir) {
      t.mkdir("in/" + f.rel);
      want[expected_name(f, c.with_paths) + "/"] = "";
    } else {
      t.write("in/" + f.rel, f.content);
      want[expected_name(f, c.with_paths)] = f.content;
    }
    list += dos_of(f.rel) + "\r\n";
  }
  t.write("in/LIST.RES", list);
  std::vector<std::string> args{"a"};
  // An empty switch word is left out, since passing it would hand the program an empty argument.
  if (!c.switches.empty()) args.push_back(c.switches);
  // The archive goes one folder up and gets its extension from the program, so it is found as
  // OUT.LZH beside in.
  args.insert(args.end(), {"..\\OUT", "@LIST.RES"});
  t.mkdir("out");
  testutil::ProgramResult r = lha_test::run_lha(args, t.at("in"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string archive = t.at("OUT.LZH");

  for (Peer p : {Peer::kLhasa, Peer::kSevenZip, Peer::kBsdtar}) {
    // A reader that is not installed is skipped without failing; with none of them present, only
    // the program's own reader is checked.
    if (!lha_test::have_peer(p)) continue;
    SCOPED_TRACE(lha_test::peer_name(p));
    testutil::ProgramResult pt = lha_test::peer_test(p, archive);
    EXPECT_EQ(pt.exit_code, 0) << pt.out << pt.err;
    std::string dest = t.at(std::string("peer-") + lha_test::peer_name(p));
    testutil::ProgramResult px = lha_test::peer_extract(p, archive, dest);
    EXPECT_EQ(px.exit_code, 0) << px.out << px.err;
    std::map<std::string, std::string> got = lha_test::read_tree(dest);
    // Folders that merely hold files are not compared; listed ones are.
    std::map<std::string, std::string> got_cmp;
    for (const auto& [k, v] : lha_test::lower_names(got)) {
      // For the directory entry case src/sub/ is kept because it was listed, while src/, which a
      // reader makes only to hold files, is dropped. Both spellings are looked up because the keys
      // of got have passed through lower_names.
      if (k.back() != '/' || want.count(k) || lha_test::lower_names(want).count(k)) got_cmp[k] = v;
    }
    if (p == Peer::kSevenZip && !c.ascii_names) {
      // With the names unusable only the contents are compared. A multiset also counts files with
      // equal bytes, so losing one of them would show.
      std::multiset<std::string> got_bytes, want_bytes;
      for (const auto& kv : lha_test::files_only(got_cmp)) got_bytes.insert(kv.second);
      for (const auto& kv : lha_test::files_only(want)) want_bytes.insert(kv.second);
      EXPECT_EQ(got_bytes, want_bytes);
      continue;
    }
    if (p == Peer::kLhasa) {
      // lhasa writes the stored code page 932 bytes as the host name.
      std::map<std::string, std::string> want_cp;
      for (const auto& [k, v] : want) {
        std::string cp;
        EXPECT_TRUE(utf8_to_cp932(k, &cp));
        want_cp[cp] = v;
      }
      EXPECT_TRUE(got_cmp == lha_test::lower_names(want_cp)) << lha_test::describe(got_cmp);
      continue;
    }
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both maps, whose contents can
    // run to megabytes.
    EXPECT_TRUE(got_cmp == lha_test::lower_names(want)) << lha_test::describe(got_cmp);
  }

  // And our own reader: test, then extract with the names as stored.
  testutil::ProgramResult rt = lha_test::run_lha({"t", archive}, t.path());
  EXPECT_EQ(rt.exit_code, 0) << rt.err;
  // The closing backslash marks mine as the target folder; without it the word would be read as a
  // member name. This comparison is stricter than the ones above, as the names must match in case
  // as well.
  testutil::ProgramResult rx = lha_test::run_lha({"x", "OUT", "mine\\"}, t.path());
  EXPECT_EQ(rx.exit_code, 0) << rx.err;
  std::map<std::string, std::string> mine;
  for (const auto& [k, v] : lha_test::read_tree(t.at("mine"))) {
    if (k.back() != '/' || want.count(k)) mine[k] = v;
  }
  EXPECT_TRUE(mine == want) << lha_test::describe(mine);
}

INSTANTIATE_TEST_SUITE_P(Cases, InteropTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores. The index makes them unique: the first case becomes
                           // 0_text__xo5.
                           std::string n = std::to_string(i.index) + "_" + i.param.label + "_" + i.param.switches;
                           for (char& ch : n) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// The header whose length would end in a zero byte keeps every member
// readable: a second member after it must still be found by all readers.
TEST(InteropTest, MemberAfterA256ByteHeaderIsFound) {
  testutil::TempTree t;
  // By the sum used for the cases above, 39 + 217 gives a header of exactly 256 bytes.
  std::string long_name(217, 'q');
  t.write(long_name, "first\n");
  t.write("after.txt", "second\n");
  testutil::ProgramResult r = lha_test::run_lha({"a", "A", long_name, "after.txt"}, t.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string archive = testutil::read_file(t.at("A.LZH"));
  ASSERT_GT(archive.size(), 2u);
  // A level 2 header starts with its length, low byte first. A length of 256 would begin with a
  // zero byte, which readers take for the end of the archive, so one byte of padding makes it 257,
  // stored as 1 and 1.
  size_t total = static_cast<unsigned char>(archive[0]) | (static_cast<unsigned char>(archive[1]) << 8);
  EXPECT_EQ(total, 257u);
  for (Peer p : {Peer::kLhasa, Peer::kSevenZip, Peer::kBsdtar}) {
    if (!lha_test::have_peer(p)) continue;
    std::string dest = t.at(std::string("x-") + lha_test::peer_name(p));
    // The outcome is judged by the second member alone, since a reader that stopped early could
    // still report success.
    lha_test::peer_extract(p, t.at("A.LZH"), dest);
    EXPECT_EQ(testutil::read_file(dest + "/after.txt"), "second\n") << lha_test::peer_name(p);
  }
}

}  // namespace
