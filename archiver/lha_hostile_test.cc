// Archives built to hurt: names that point outside, sizes that lie, broken
// data, cut files, links planted in the target. Extraction must write
// nothing outside the target, leave no half-written file and never crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "archiver/codec/codec.h"
#include "archiver/lha_test_peers.h"
#include "archiver/lzh_header.h"

namespace {

// One member to be written as described, truthful or not. The sizes go only into the header, while
// the bytes that follow it are data itself, so data "short" with packed 1 << 20 claims 1048576
// bytes and supplies 5.
struct Member {
  std::string method = "-lh0-";
  std::string dir, name, data;
  long long packed = -1, original = -1;  // -1: the true value
  bool bad_crc = false;
};

// Each member becomes a level 2 header followed by its data as it stands: nothing is compressed
// here, whatever method names. Without an override both sizes are data.size(), which is right only
// for stored members.
std::string build(const std::vector<Member>& members) {
  std::string out;
  for (const Member& m : members) {
    NewMemberHeader h;
    h.method = m.method.c_str();
    h.dir = m.dir;
    h.name = m.name;
    h.packed_size = m.packed >= 0 ? static_cast<uint64_t>(m.packed) : m.data.size();
    h.original_size = m.original >= 0 ? static_cast<uint64_t>(m.original) : m.data.size();
    // The CRC is taken over the stored bytes, so it matches the file only for -lh0-. Flipping the
    // lowest bit gives a value that is sure to differ from the right one.
    h.crc = crc16_update(0, reinterpret_cast<const uint8_t*>(m.data.data()), m.data.size()) ^ (m.bad_crc ? 1 : 0);
    h.mtime = 1600000000;
    std::string b = encode_level2_header(h);
    // An ASSERT macro returns void and would not compile in a function that returns a string, so a
    // header that cannot be encoded is marked as a failure and building goes on.
    EXPECT_FALSE(b.empty());
    out += b + m.data;
  }
  // The zero byte stands where the next header would start and marks the end of the archive.
  return out + std::string(1, '\0');
}

// A fresh tree for one scenario. The folder outside lies beside target, so ..\outside\victim,
// taken from target, names a file that really exists and whose change would be seen.
struct Layout {
  testutil::TempTree t;
  Layout() {
    t.mkdir("outside");
    t.mkdir("target");
    t.write("outside/victim", "precious\n");
  }
  std::string archive(const std::vector<Member>& m) {
    testutil::write_file(t.at("H.LZH"), build(m));
    return t.at("H.LZH");
  }
  // The program runs with target as its current folder and is given no folder argument, so target
  // is where members must land.
  testutil::ProgramResult extract(bool flat = false) {
    return lha_test::run_lha({flat ? "e" : "x", t.at("H.LZH")}, t.at("target"));
  }
  // Everything below the tree except the target and the archive.
  std::map<std::string, std::string> outside() {
    std::map<std::string, std::string> m;
    for (const auto& [k, v] : lha_test::read_tree(t.path())) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test: target/a is dropped, outside/target would be kept.
      if (k.rfind("target", 0) != 0 && k != "H.LZH") m[k] = v;
    }
    return m;
  }
};

// read_tree gives folders as keys ending in a slash with an empty value. Comparing the whole map
// catches a new file, a changed one and a lost one alike.
const std::map<std::string, std::string> kUntouched = {{"outside/", ""}, {"outside/victim", "precious\n"}};

// Each archive pairs the bad name with a good member, so the exit code must be 1, not 2: the
// refusal costs only its own member. The flat run uses the same tree, so it meets fine.txt already
// made.
TEST(HostileTest, NamesPointingOutsideAreRefused) {
  // A hex escape takes in every hex digit after it. The n and the [ that follow end the ones
  // below; a letter from a to f there would change the byte.
  struct Row {
    const char* label;
    std::string dir, name;
  } rows[] = {
      {"dotdot", "", "..\\outside\\victim"},
      {"dotdot in dir ext", "..", "victim"},
      {"deep dotdot", "a\\..\\..", "escape.txt"},
      {"slash dotdot", "", "../outside/victim"},
      {"drive", "", "C:victim"},
      {"control", "", "bad\x01name"},
      {"newline", "", "bad\nname"},
      {"escape sequence", "", "\x1b[2Jname"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Layout l;
    l.archive({{"-lh0-", r.dir, r.name, "evil\n"}, {"-lh0-", "", "fine.txt", "fine\n"}});
    for (bool flat : {false, true}) {
      testutil::ProgramResult x = l.extract(flat);
      EXPECT_EQ(x.exit_code, 1) << x.err;
      EXPECT_NE(x.err.find("not extracted"), std::string::npos) << x.err;
      EXPECT_EQ(x.err.find('\x1b'), std::string::npos);  // names never drive the terminal
      EXPECT_EQ(l.outside(), kUntouched);
      EXPECT_EQ(l.t.read("target/fine.txt"), "fine\n");
    }
  }
}

// The leading backslash is dropped with a warning instead of a refusal, so the exit code stays 0.
// The path repeats that of the file outside, so a write to the wrong place would show in
// outside().
TEST(HostileTest, RootedNamesLandInsideTheTarget) {
  Layout l;
  l.archive({{"-lh0-", "", "\\outside\\victim", "rooted\n"}});
  testutil::ProgramResult x = l.extract();
  EXPECT_EQ(x.exit_code, 0) << x.err;
  EXPECT_NE(x.err.find("warning"), std::string::npos);
  EXPECT_EQ(l.t.read("target/outside/victim"), "rooted\n");
  EXPECT_EQ(l.outside(), kUntouched);
}

// The two links are treated differently: a folder link in the path makes the member fail and be
// named, while a link at the file's own name is replaced by a regular file. In neither case is
// anything written through the link.
TEST(HostileTest, LinksPlantedInTheTargetAreNotFollowed) {
  Layout l;
  ASSERT_EQ(symlink(l.t.at("outside").c_str(), l.t.at("target/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(l.t.at("outside/victim").c_str(), l.t.at("target/filelink").c_str()), 0);
  l.archive({{"-lh0-", "dirlink", "victim", "through a folder link\n"},
             {"-lh0-", "", "filelink", "replaces the link\n"}});
  testutil::ProgramResult x = l.extract();
  EXPECT_EQ(x.exit_code, 1);
  EXPECT_NE(x.err.find("dirlink\\victim"), std::string::npos) << x.err;
  EXPECT_EQ(l.outside(), kUntouched);
  EXPECT_FALSE(lha_test::fs::is_symlink(l.t.at("target/filelink")));
  EXPECT_EQ(l.t.read("target/filelink"), "replaces the link\n");
}

// Both testing and extraction must fail in an orderly way. The signal is checked besides the exit
// code because a crash would also give a result that is not success.
TEST(HostileTest, LyingSizesAndBrokenDataLeaveNoFile) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string noise(3000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  // A stored member needs equal sizes, which 5 bytes claimed as 9 break. The noise rows claim far
  // more output than they hold, up to 4000000000 bytes from 40, a size that does not fit a signed
  // 32-bit number.
  struct Row {
    const char* label;
    Member m;
  } rows[] = {
      {"packed size past the end", {"-lh0-", "", "a.txt", "short", 1 << 20, 1 << 20}},
      {"stored sizes differ", {"-lh0-", "", "a.txt", "12345", -1, 9}},
      {"bad CRC", {"-lh0-", "", "a.txt", "12345", -1, -1, true}},
      {"noise as -lh5-", {"-lh5-", "", "a.txt", noise, -1, 100000}},
      {"noise as -lh7-", {"-lh7-", "", "a.txt", noise, -1, 1 << 30}},
      {"unknown method", {"-lh9-", "", "a.txt", "xyz"}},
      {"huge claimed size", {"-lh6-", "", "a.txt", noise.substr(0, 40), -1, 4000000000ll}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Layout l;
    l.archive({r.m});
    testutil::ProgramResult v = lha_test::run_lha({"t", l.t.at("H.LZH")}, l.t.path());
    EXPECT_NE(v.exit_code, 0);
    EXPECT_EQ(v.signal, 0);
    testutil::ProgramResult x = l.extract();
    EXPECT_NE(x.exit_code, 0);
    EXPECT_EQ(x.signal, 0);
    EXPECT_NE(x.err.find("a.txt"), std::string::npos) << x.err;
    // The whole folder must be empty, so a partial file left under a temporary name fails the test
    // too.
    EXPECT_TRUE(lha_test::read_tree(l.t.at("target")).empty());
    EXPECT_EQ(l.outside(), kUntouched);
  }
}

TEST(HostileTest, CutArchivesNeverCrash) {
  testutil::TempTree t;
  std::string text;
  // The lines come to 40890 bytes, which gives two compressed members with plenty of data to cut
  // into.
  for (int i = 0; i < 3000; ++i) text += "cut line " + std::to_string(i) + "\n";
  t.write("w/A.TXT", text);
  t.write("w/B.TXT", text.substr(100));
  ASSERT_EQ(lha_test::run_lha({"a", "-o6", "U", "A.TXT", "B.TXT"}, t.at("w")).exit_code, 0);
  std::string whole = t.read("w/U.LZH");
  // The short cuts fall at or near the first header, the later ones further on, and the last
  // removes only the end mark. The ul suffix gives the list one type with size(), without which
  // the braced loop does not compile.
  for (size_t cut : {1ul, 10ul, 25ul, 40ul, 60ul, 200ul, whole.size() / 2, whole.size() - 300, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    testutil::write_file(t.at("C.LZH"), whole.substr(0, cut));
    for (const char* cmd : {"l", "t", "x"}) {
      // The folder is shared by all the runs and keeps what earlier cuts left, so only the signal
      // and the exit code are judged here, not the files.
      t.mkdir("out");
      testutil::ProgramResult r = lha_test::run_lha({cmd, t.at("C.LZH")}, t.at("out"));
      EXPECT_EQ(r.signal, 0) << cmd;
      // Only the end mark missing still lists and extracts; testing says
      // the archive may be cut short.
      if (cut == whole.size() - 1) {
        EXPECT_EQ(r.exit_code, std::string(cmd) == "t" ? 1 : 0) << cmd << r.err;
      } else {
        EXPECT_NE(r.exit_code, 0) << cmd;
      }
    }
  }
}

}  // namespace
