// What follows an archive's end mark, and an archive without one: members
// behind a stray byte are damage for every command, an update never drops
// them, and only bytes with no trace of a member are junk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzh/archive_reader.h"
#include "tests/e2e/lha_test_peers.h"
#include "lzh/lzh_header.h"
#include "lzh/lzh_test_builder.h"
#include "platform/host_posix.h"

namespace {

std::vector<uint64_t> member_starts(const std::string& path) {
  std::vector<uint64_t> v;
  std::unique_ptr<ArchiveReader> r = ArchiveReader::open(posix_host(), path);
  MemberHeader h;
  std::string why;
  while (r && r->next(&h, &why) == HeaderStatus::kOk) v.push_back(r->member_start());
  return v;
}

struct Fifty {
  testutil::TempTree t;
  std::string whole;
  std::vector<uint64_t> starts;
  Fifty() {
    std::vector<std::string> args = {"a", "-x", "F"};
    for (int i = 0; i < 50; ++i) {
      std::string name = "D" + std::to_string(i % 3) + "/M" + std::to_string(i) + ".TXT";
      std::string text;
      for (int k = 0; k <= i; ++k) text += "member " + std::to_string(i) + " line " + std::to_string(k) + "\n";
      t.write("w/" + name, text);
      args.push_back(name);
    }
    EXPECT_EQ(lha_test::run_lha(args, t.at("w")).exit_code, 0);
    whole = t.read("w/F.LZH");
    starts = member_starts(t.at("w/F.LZH"));
  }
};

// One byte in, out or zeroed at the start of each member: t fails, and a
// over it leaves it byte for byte.
TEST(TrailingTest, OneByteAtEveryMemberBoundaryIsDamage) {
  Fifty f;
  ASSERT_EQ(f.starts.size(), 53u);  // 50 files and the three folders on their paths
  f.t.write("w/NEW.TXT", "new\n");
  struct Edit {
    const char* label;
    std::string (*apply)(const std::string&, size_t);
  } edits[] = {
      {"0x00 inserted", [](const std::string& s, size_t at) { return s.substr(0, at) + '\0' + s.substr(at); }},
      {"0xFF inserted", [](const std::string& s, size_t at) { return s.substr(0, at) + '\xff' + s.substr(at); }},
      {"deleted", [](const std::string& s, size_t at) { return s.substr(0, at) + s.substr(at + 1); }},
      {"zeroed", [](const std::string& s, size_t at) {
         std::string o = s;
         o[at] = '\0';
         return o;
       }},
  };
  for (const Edit& e : edits) {
    for (size_t m = 0; m < f.starts.size(); ++m) {
      SCOPED_TRACE(std::string(e.label) + " at member " + std::to_string(m));
      const std::string bytes = e.apply(f.whole, f.starts[m]);
      testutil::write_file(f.t.at("w/B.LZH"), bytes);
      testutil::ProgramResult t = lha_test::run_lha({"t", "B"}, f.t.at("w"));
      EXPECT_NE(t.exit_code, 0) << t.out << t.err;
      testutil::ProgramResult a = lha_test::run_lha({"a", "-x", "B", "NEW.TXT"}, f.t.at("w"));
      EXPECT_NE(a.exit_code, 0) << a.err;
      EXPECT_EQ(f.t.read("w/B.LZH"), bytes);
    }
  }
}

TEST(TrailingTest, HiddenMembersAreNamedByWhereTheyBegin) {
  Fifty f;
  const uint64_t at = f.starts[5];
  const std::string bytes = f.whole.substr(0, at) + '\0' + f.whole.substr(at);
  testutil::write_file(f.t.at("w/B.LZH"), bytes);
  const std::string where = "members hidden behind the end mark begin at byte " + std::to_string(at + 1);
  testutil::ProgramResult t = lha_test::run_lha({"t", "B"}, f.t.at("w"));
  EXPECT_EQ(t.exit_code, 1);
  EXPECT_NE(t.err.find(where + " (48 member header(s) found there)"), std::string::npos) << t.err;
  for (const char* cmd : {"x", "e", "l"}) {
    SCOPED_TRACE(cmd);
    f.t.mkdir(std::string("out-") + cmd);
    testutil::ProgramResult r = lha_test::run_lha({cmd, f.t.at("w/B.LZH")}, f.t.at(std::string("out-") + cmd));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
  }
  testutil::ProgramResult a = lha_test::run_lha({"a", "B", "F.LZH"}, f.t.at("w"));
  EXPECT_NE(a.exit_code, 0);
  EXPECT_NE(a.err.find(where), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("is left as it was"), std::string::npos) << a.err;
  EXPECT_EQ(f.t.read("w/B.LZH"), bytes);
}

// cat A.LZH B.LZH: t reports B's members.
TEST(TrailingTest, TwoArchivesJoinedEndToEnd) {
  testutil::TempTree t;
  t.write("w/A.TXT", "alpha\n");
  t.write("w/B1.TXT", "beta one\n");
  t.write("w/B2.TXT", "beta two\n");
  ASSERT_EQ(lha_test::run_lha({"a", "A", "A.TXT"}, t.at("w")).exit_code, 0);
  ASSERT_EQ(lha_test::run_lha({"a", "B", "B1.TXT", "B2.TXT"}, t.at("w")).exit_code, 0);
  const std::string a = t.read("w/A.LZH");
  testutil::write_file(t.at("w/AB.LZH"), a + t.read("w/B.LZH"));
  testutil::ProgramResult r = lha_test::run_lha({"t", "AB"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("begin at byte " + std::to_string(a.size()) + " (2 member header(s) found there)"),
            std::string::npos)
      << r.err;
}

// Bytes with no header in them are junk: a warning, and an update drops them.
TEST(TrailingTest, BytesWithoutAHeaderAreJunk) {
  testutil::TempTree t;
  t.write("w/A.TXT", "alpha\n");
  ASSERT_EQ(lha_test::run_lha({"a", "J", "A.TXT"}, t.at("w")).exit_code, 0);
  const std::string whole = t.read("w/J.LZH");
  // A header's method id alone, with no valid header around it, is a header
  // broken: damage too.
  struct Row {
    const char* label;
    std::string tail;
    bool junk;
  } rows[] = {
      {"text", "some text after the archive\n", true},
      {"zeros", std::string(300, '\0'), true},
      {"an id that is no method", "xx-lhz-xxxxxxxxxxxxxxxxxxxxxxxx", true},
      {"a broken header's method id", std::string("\x10\x00", 2) + "-lh5-" + std::string(40, 'q'), false},
      {"a header whose data runs past the file", whole.substr(0, whole.size() - 3), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    testutil::write_file(t.at("w/K.LZH"), whole + r.tail);
    testutil::ProgramResult v = lha_test::run_lha({"t", "K"}, t.at("w"));
    EXPECT_EQ(v.exit_code, r.junk ? 0 : 1) << v.err;
    if (r.junk) {
      EXPECT_NE(v.err.find(std::to_string(r.tail.size()) + " bytes after the end"), std::string::npos);
    }
  }
  testutil::write_file(t.at("w/K.LZH"), whole + "some text after the archive\n");
  t.write("w/B.TXT", "beta\n");
  testutil::ProgramResult a = lha_test::run_lha({"a", "K", "B.TXT"}, t.at("w"));
  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_NE(a.err.find("after the end mark are dropped"), std::string::npos) << a.err;
  EXPECT_EQ(lha_test::run_lha({"t", "K"}, t.at("w")).exit_code, 0);
}

// An archive cut exactly between two members: every command does all it
// can and says the archive may be cut short.
TEST(TrailingTest, NoEndMarkFailsEveryReadingCommand) {
  testutil::TempTree t;
  for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) t.write(std::string("w/") + n, std::string(n) + " text\n");
  ASSERT_EQ(lha_test::run_lha({"a", "T", "A.TXT", "B.TXT", "C.TXT"}, t.at("w")).exit_code, 0);
  const std::vector<uint64_t> starts = member_starts(t.at("w/T.LZH"));
  ASSERT_EQ(starts.size(), 3u);
  testutil::write_file(t.at("w/CUT.LZH"), t.read("w/T.LZH").substr(0, starts[2]));
  for (const char* cmd : {"x", "e", "l", "t"}) {
    SCOPED_TRACE(cmd);
    const std::string out = std::string("out-") + cmd;
    t.mkdir(out);
    testutil::ProgramResult r = lha_test::run_lha({cmd, t.at("w/CUT.LZH")}, t.at(out));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("no end mark, the archive may be cut short"), std::string::npos) << r.err;
  }
  EXPECT_EQ(lha_test::read_tree(t.at("out-x")),
            (std::map<std::string, std::string>{{"A.TXT", "A.TXT text\n"}, {"B.TXT", "B.TXT text\n"}}));
  EXPECT_EQ(lha_test::read_tree(t.at("out-e")), lha_test::read_tree(t.at("out-x")));
}

// A level-0 -lh0- member of size 0 whose Unix area says "symbolic link" and
// whose name has no target, then a file: t fails it by name, as x refuses it.
TEST(TrailingTest, LinkWithoutTargetFailsTest) {
  testutil::TempTree t;
  testutil::write_file(t.at("L.LZH"),
                       lzh_test::level0("LINK", "", 0120777) + lzh_test::level0("FILE.TXT", "file\n", 0100644) + '\0');
  testutil::ProgramResult r = lha_test::run_lha({"t", t.at("L.LZH")}, t.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("2 member(s) tested, 1 failed"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("LINK: symbolic link without a target"), std::string::npos) << r.err;
  t.mkdir("out");
  testutil::ProgramResult x = lha_test::run_lha({"x", t.at("L.LZH")}, t.at("out"));
  EXPECT_EQ(x.exit_code, 1);
  EXPECT_NE(x.err.find("LINK: symbolic link without a target"), std::string::npos) << x.err;
}

}  // namespace
