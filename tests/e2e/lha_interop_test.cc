// Archives written by LHA.EXE, read back by lhasa, 7-Zip and bsdtar:
// listings and extracted bytes must match what went in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "lzh/archive_lock.h"
#include "lzh/archive_writer.h"
#include "lzh/archive_writer_test_support.h"
#include "codec/common/codec_test_support.h"
#include "tests/e2e/lha_test_peers.h"
#include "common/cp932.h"
#include "platform/host_posix.h"

namespace {

using lha_test::Peer;

std::string text_data(size_t n, unsigned seed) {
  static const char* words[] = {"backup ", "archive ", "drive ", "C:\\TMP ", "directory\n", "lister ",
                                "0123 ", "Shift-JIS ", "the ", "of ", "and ", "to ", "files ", "\n"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % (sizeof words / sizeof *words)];
  s.resize(n);
  return s;
}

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
    std::string deep;
    for (int i = 0; i < 6; ++i) deep += std::string(180, static_cast<char>('a' + i)) + "/";
    v.push_back({"deep path over 1 KiB", "-x", {{deep + "leaf.txt", "deep\n"}}});
  }
  v.push_back({"many blocks", "-xo7", {{"src/big.txt", text_data(4 << 20, 3) + random_data(300000, 4)}}});
  v.push_back({"Japanese name", "-x",
               {{"src/日本語フォルダ/ソース表.txt", "二バイト\n"}, {"src/ﾊﾝｶｸ.TXT", "kana\n"}}, true, false});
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
  if (!c.switches.empty()) args.push_back(c.switches);
  args.insert(args.end(), {"..\\OUT", "@LIST.RES"});
  t.mkdir("out");
  testutil::ProgramResult r = lha_test::run_lha(args, t.at("in"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string archive = t.at("OUT.LZH");

  for (Peer p : {Peer::kLhasa, Peer::kSevenZip, Peer::kBsdtar}) {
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
      if (k.back() != '/' || want.count(k) || lha_test::lower_names(want).count(k)) got_cmp[k] = v;
    }
    if (p == Peer::kSevenZip && !c.ascii_names) {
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
    EXPECT_TRUE(got_cmp == lha_test::lower_names(want)) << lha_test::describe(got_cmp);
  }

  // And our own reader: test, then extract with the names as stored.
  testutil::ProgramResult rt = lha_test::run_lha({"t", archive}, t.path());
  EXPECT_EQ(rt.exit_code, 0) << rt.err;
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
  std::string long_name(212, 'q');  // with the five bytes of the mode extension: 256
  t.write(long_name, "first\n");
  t.write("after.txt", "second\n");
  testutil::ProgramResult r = lha_test::run_lha({"a", "A", long_name, "after.txt"}, t.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string archive = testutil::read_file(t.at("A.LZH"));
  ASSERT_GT(archive.size(), 2u);
  size_t total = static_cast<unsigned char>(archive[0]) | (static_cast<unsigned char>(archive[1]) << 8);
  EXPECT_EQ(total, 257u);
  for (Peer p : {Peer::kLhasa, Peer::kSevenZip, Peer::kBsdtar}) {
    if (!lha_test::have_peer(p)) continue;
    std::string dest = t.at(std::string("x-") + lha_test::peer_name(p));
    lha_test::peer_extract(p, t.at("A.LZH"), dest);
    EXPECT_EQ(testutil::read_file(dest + "/after.txt"), "second\n") << lha_test::peer_name(p);
  }
}

// Members whose host names code page 932 cannot hold: the exact names
// travel in extensions beside the stand-ins. Every peer reads every member;
// bsdtar restores the exact names and the modes.
TEST(InteropTest, ExactNamesAndModesReachThePeers) {
  struct Member {
    std::string dir, name;   // the code page 932 stand-in
    std::string host_path;   // empty when the stand-in is exact
    std::string bsdtar_name; // what bsdtar must restore
    uint32_t mode;
    bool is_dir = false;
  };
  const std::string jp_dir = "\x93\xFA\x96\x7B";  // 日本
  const std::vector<Member> members = {
      {"UNI", "__SMILE.TXT", "uni/\xF0\x9F\x98\x80 smile.txt", "uni/\xF0\x9F\x98\x80 smile.txt", 0100755},
      {"UNI", "CAF_.TXT", "uni/caf\xC3\xA9.txt", "uni/caf\xC3\xA9.txt", 0100600},
      {"UNI\\_ DIR", "", "uni/\xC3\xA9 dir", "uni/\xC3\xA9 dir/", 040750, true},
      {"UNI\\_ DIR", "IN.TXT", "uni/\xC3\xA9 dir/in.txt", "uni/\xC3\xA9 dir/in.txt", 0100644},
      // ソ表ポ: second bytes 0x5C and 0x7C, exact in code page 932.
      {jp_dir, "\x83\x5C\x95\x5C\x83\x7C.TXT", "", "\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xBD\xE8\xA1\xA8\xE3\x83\x9D.TXT",
       0100644},
      // ソ😀: a Japanese folder and name around a character without a code page 932 form.
      {jp_dir, "\x83\x5C_.txt", "\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xBD\xF0\x9F\x98\x80.txt",
       "\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xBD\xF0\x9F\x98\x80.txt", 0100640},
      // Not UTF-8: readers other than ours see the stand-in.
      {"RAW", "_.BIN", "raw/\xFF\xFE.bin", "RAW/_.BIN", 0100644},
      {"", "LAST.TXT", "", "LAST.TXT", 0100644},
  };
  testutil::TempTree t;
  std::string archive = t.at("U.LZH");
  std::multiset<std::string> contents;
  {
    std::string why;
    std::unique_ptr<ArchiveLock> lock = ArchiveLock::acquire(posix_host(), archive, &why);
    ASSERT_TRUE(lock) << why;
    PosixHost host;
    std::unique_ptr<ArchiveWriter> w = ArchiveWriter::create(host, archive);
    ASSERT_TRUE(w);
    for (size_t i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      MemberInfo mi;
      mi.name.dir = m.dir;
      mi.name.name = m.name;
      mi.mtime = 1700000000;
      mi.host_path = m.host_path;
      mi.has_unix_mode = true;
      mi.unix_mode = m.mode;
      if (m.is_dir) {
        ASSERT_TRUE(w->add_directory(mi));
        continue;
      }
      std::string content = "member " + std::to_string(i) + "\n";
      contents.insert(content);
      ASSERT_EQ(lzh_test::add_stored_bytes(*w, mi, codec_test::to_bytes(content)), AddOutcome::kOk);
    }
    ASSERT_TRUE(w->finish());
  }

  for (Peer p : {Peer::kLhasa, Peer::kSevenZip, Peer::kBsdtar}) {
    if (!lha_test::have_peer(p)) continue;
    SCOPED_TRACE(lha_test::peer_name(p));
    testutil::ProgramResult pt = lha_test::peer_test(p, archive);
    EXPECT_EQ(pt.exit_code, 0) << pt.out << pt.err;
    std::string dest = t.at(std::string("peer-") + lha_test::peer_name(p));
    testutil::ProgramResult px = lha_test::peer_extract(p, archive, dest);
    EXPECT_EQ(px.exit_code, 0) << px.out << px.err;
    std::map<std::string, std::string> got = lha_test::files_only(lha_test::read_tree(dest));
    // None stops early: every member's data arrives, whatever it is called.
    std::multiset<std::string> got_contents;
    for (const auto& kv : got) got_contents.insert(kv.second);
    EXPECT_EQ(got_contents, contents) << lha_test::describe(got);
    if (p != Peer::kBsdtar) continue;
    for (size_t i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      SCOPED_TRACE(m.bsdtar_name);
      struct stat st;
      ASSERT_EQ(lstat((dest + "/" + m.bsdtar_name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, m.mode & 07777);
      if (!m.is_dir) {
        EXPECT_EQ(got[m.bsdtar_name], "member " + std::to_string(i) + "\n");
      }
    }
  }
}

}  // namespace
