// Archives built to hurt: names that point outside, sizes that lie, broken
// data, cut files, links planted in the target. Extraction must write
// nothing outside the target, leave no half-written file and never crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "codec/common/codec.h"
#include "lzh/archive_reader.h"
#include "tests/e2e/lha_test_peers.h"
#include "lzh/lzh_header.h"
#include "lzh/lzh_test_builder.h"
#include "platform/host_posix.h"

namespace {

// The rows below fill this by position, so the order of the fields matters. {"-lh0-", "", "a.txt",
// "12345", -1, 9} holds five bytes, tells the truth about the packed size and claims an original
// size of 9.
struct Member {
  std::string method = "-lh0-";
  std::string dir, name, data;
  long long packed = -1, original = -1;  // -1: the true value
  bool bad_crc = false;
};

// Writes a header and the data for each member, then the zero byte that ends an archive. The
// header may lie, but the data is always appended whole and unchanged: a member may claim 1048576
// packed bytes and be followed by five.
std::string build(const std::vector<Member>& members) {
  std::string out;
  for (const Member& m : members) {
    NewMemberHeader h;
    h.method = m.method.c_str();
    h.dir = m.dir;
    h.name = m.name;
    h.packed_size = m.packed >= 0 ? static_cast<uint64_t>(m.packed) : m.data.size();
    h.original_size = m.original >= 0 ? static_cast<uint64_t>(m.original) : m.data.size();
    // The sum is taken over the bytes as they lie in the archive, which for -lh0- are also the
    // content. Flipping one bit makes a sum that is certain to differ.
    h.crc = crc16_update(0, reinterpret_cast<const uint8_t*>(m.data.data()), m.data.size()) ^ (m.bad_crc ? 1 : 0);
    h.mtime = 1600000000;
    std::string b = encode_level2_header(h);
    // An empty result would leave the data in the archive with no header before it, and the test
    // would check something else than its row says.
    EXPECT_FALSE(b.empty());
    out += b + m.data;
  }
  // The length has to be given: adding the literal "\0" would append nothing, since it is read as
  // an empty C string.
  return out + std::string(1, '\0');
}

// A folder to extract into with a victim file in a folder beside it, so that ..\outside\victim
// seen from the target is a real file whose content can be checked afterwards.
struct Layout {
  testutil::TempTree t;
  Layout() {
    t.mkdir("outside");
    t.mkdir("target");
    t.write("outside/victim", "precious\n");
  }
  // Puts the archive where extract looks for it, so it must run first, unless the test writes
  // H.LZH itself.
  std::string archive(const std::vector<Member>& m) {
    testutil::write_file(t.at("H.LZH"), build(m));
    return t.at("H.LZH");
  }
  // The program runs with the target as its current folder and is given no other destination. flat
  // chooses the command e instead of x.
  testutil::ProgramResult extract(bool flat = false) {
    return lha_test::run_lha({flat ? "e" : "x", t.at("H.LZH")}, t.at("target"));
  }
  // Everything below the tree except the target and the archive.
  std::map<std::string, std::string> outside() {
    // The prefix test drops the target folder along with all that lies in it. What remains is
    // compared with kUntouched, so a changed victim, a missing one and a new file beside it all
    // show.
    std::map<std::string, std::string> m;
    for (const auto& [k, v] : lha_test::read_tree(t.path())) {
      if (k.rfind("target", 0) != 0 && k != "H.LZH") m[k] = v;
    }
    return m;
  }
};

// read_tree lists folders too, under a name ending in a slash and with empty content.
const std::map<std::string, std::string> kUntouched = {{"outside/", ""}, {"outside/victim", "precious\n"}};

// Each row is tried with both x and e. In the row "deep dotdot", a\..\.. climbs one level above
// the target, so escape.txt would turn up beside it as an extra entry in outside().
TEST(HostileTest, NamesPointingOutsideAreRefused) {
  struct Row {
    const char* label;
    std::string dir, name;
  } rows[] = {
      {"dotdot", "", "..\\outside\\victim"},
      {"dotdot in dir ext", "..", "victim"},
      {"deep dotdot", "a\\..\\..", "escape.txt"},
      {"slash dotdot", "", "../outside/victim"},
      {"control", "", "bad\x01name"},
      {"newline", "", "bad\nname"},
      {"escape sequence", "", "\x1b[2Jname"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Layout l;
    // The good member comes second, which shows that a refused name does not stop the run:
    // fine.txt is still made, and the exit code is 1.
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

TEST(HostileTest, RootedNamesLandInsideTheTarget) {
  for (const char* name : {"\\outside\\victim", "C:\\outside\\victim", "C:outside\\victim"}) {
    SCOPED_TRACE(name);
    Layout l;
    l.archive({{"-lh0-", "", name, "rooted\n"}});
    testutil::ProgramResult x = l.extract();
    // A rooted name is no failure: it gets a warning and exit code 0, while the names with .. in
    // the test above give 1.
    EXPECT_EQ(x.exit_code, 0) << x.err;
    EXPECT_NE(x.err.find("warning: " + std::string(name) + ": absolute path, extracted below the target"),
              std::string::npos)
        << x.err;
    // Both files are called outside/victim, one below the target and one beside it. The new text
    // must be in the first, and the second must still hold its old content.
    EXPECT_EQ(l.t.read("target/outside/victim"), "rooted\n");
    EXPECT_EQ(l.outside(), kUntouched);
  }
}

// Two links wait in the target. A member below dirlink would overwrite the victim through the
// folder link and is refused; a member named filelink must take the place of the link itself and
// not write through it.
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
  // Reading the file back would give the same text through a link, so this checks that a plain
  // file now stands there.
  EXPECT_FALSE(lha_test::fs::is_symlink(l.t.at("target/filelink")));
  EXPECT_EQ(l.t.read("target/filelink"), "replaces the link\n");
}

TEST(HostileTest, LyingSizesAndBrokenDataLeaveNoFile) {
  // The fixed seed gives the same noise on each run, so a failing row can be repeated.
  std::mt19937 rng(7);
  std::string noise(3000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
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
  // Each archive goes through t and then x. Both must fail without being killed by a signal, and x
  // must also name the member.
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
    // The whole target has to be empty, so a partly written file fails the test under whatever
    // name it was left.
    EXPECT_TRUE(lha_test::read_tree(l.t.at("target")).empty());
    EXPECT_EQ(l.outside(), kUntouched);
  }
}

// Cuts one good archive at places near its start, in its middle and near its end, and runs l, t
// and x on each piece. Only the exit code, the signal and the message are checked, since out is
// shared by all the runs.
TEST(HostileTest, CutArchivesNeverCrash) {
  testutil::TempTree t;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "cut line " + std::to_string(i) + "\n";
  t.write("w/A.TXT", text);
  t.write("w/B.TXT", text.substr(100));
  ASSERT_EQ(lha_test::run_lha({"a", "-o6", "U", "A.TXT", "B.TXT"}, t.at("w")).exit_code, 0);
  std::string whole = t.read("w/U.LZH");
  // The archive must be longer than 300 bytes, or the unsigned subtraction would wrap and nothing
  // would be cut. The last cut takes away just the end mark.
  for (size_t cut : {1ul, 10ul, 25ul, 40ul, 60ul, 200ul, whole.size() / 2, whole.size() - 300, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    testutil::write_file(t.at("C.LZH"), whole.substr(0, cut));
    for (const char* cmd : {"l", "t", "x"}) {
      t.mkdir("out");
      testutil::ProgramResult r = lha_test::run_lha({cmd, t.at("C.LZH")}, t.at("out"));
      EXPECT_EQ(r.signal, 0) << cmd;
      // Only the end mark missing: every command does all it can, then says
      // the archive may be cut short.
      if (cut == whole.size() - 1) {
        EXPECT_EQ(r.exit_code, 1) << cmd << r.err;
        EXPECT_NE(r.err.find("no end mark, the archive may be cut short"), std::string::npos) << cmd << r.err;
      } else {
        EXPECT_NE(r.exit_code, 0) << cmd;
      }
    }
  }
}

// Where each member of an archive starts, and where its data starts.
struct Bounds {
  // The two lists run in step: starts[i] and data[i] belong to the same member, and data[i] -
  // starts[i] is the length of its header.
  std::vector<uint64_t> starts, data;
  uint64_t end_mark = 0;
};

Bounds member_bounds(const std::string& path) {
  Bounds b;
  std::unique_ptr<ArchiveReader> r = ArchiveReader::open(posix_host(), path);
  EXPECT_TRUE(r);
  MemberHeader h;
  std::string why;
  // EXPECT_TRUE above does not end the function, so the loop tests the pointer itself.
  while (r && r->next(&h, &why) == HeaderStatus::kOk) {
    b.starts.push_back(r->member_start());
    b.data.push_back(r->data_start());
    // Overwritten for each member, so the end of the last one's data remains, which is where the
    // end mark belongs.
    b.end_mark = r->data_end();
  }
  return b;
}

TEST(HostileTest, DamagedArchivesAreNamedForWhatTheyAre) {
  testutil::TempTree t;
  // The second member is noise, which is stored as it is: any byte flipped
  // in its data changes what it holds.
  std::mt19937 rng(99);
  std::string noise(700, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  const std::map<std::string, std::string> files = {
      {"A.TXT", std::string(4000, 'a') + "first\n"}, {"B.TXT", noise}, {"C.TXT", std::string(3000, 'c') + "third\n"}};
  for (const auto& [name, content] : files) t.write("w/" + name, content);
  ASSERT_EQ(lha_test::run_lha({"a", "-o6", "W", "A.TXT", "B.TXT", "C.TXT"}, t.at("w")).exit_code, 0);
  const std::string whole = t.read("w/W.LZH");
  const Bounds b = member_bounds(t.at("w/W.LZH"));
  ASSERT_EQ(b.starts.size(), 3u);
  // Proves that the archive ends in exactly one byte after the last data. The cuts and flips below
  // are computed from these bounds and would hit other places if this did not hold.
  ASSERT_EQ(b.end_mark + 1, whole.size());
  const uint64_t second = b.starts[1];
  // XOR with a value other than zero always changes the byte, whatever it was. Each call works on
  // its own copy, so the damage does not add up.
  auto flip = [&](uint64_t at) {
    std::string d = whole;
    d[at] = static_cast<char>(d[at] ^ 0x21);
    return d;
  };
  auto cut = [&](uint64_t n) { return whole.substr(0, n); };
  std::string zeroed_first = whole, zeroed_second = whole;
  // A zero where a header should start is also what the end mark looks like. At byte 0 the file
  // must count as no archive at all; at the second member it must be reported as damage, not taken
  // for a quiet end.
  zeroed_first[0] = 0;
  zeroed_second[second] = 0;
  // The place named is the start of the member's header, whichever byte inside that header is
  // broken.
  const std::string damaged_second = "damaged at byte " + std::to_string(second);

  struct Row {
    std::string label, bytes;
    // In these rows 2 stands for a file that is no archive, 1 for a damaged or cut one whose good
    // members were still handled, and 0 for an archive that is complete, with or without bytes
    // after its end.
    int t_exit;
    std::string t_says;   // on standard error
    std::string summary;  // on standard output, when t got that far
  } rows[] = {
      {"empty", "", 2, "not an LZH archive", ""},
      {"zeros", std::string(4096, '\0'), 2, "not an LZH archive", ""},
      {"text", "just some text, no archive at all\n", 2, "not an LZH archive", ""},
      {"first byte zeroed", zeroed_first, 2, "not an LZH archive", ""},
      {"second header's first byte zeroed", zeroed_second, 1, damaged_second, "1 member(s) tested, 0 failed"},
      {"cut after the first member", cut(b.starts[1]), 1, "may be cut short", "1 member(s) tested, 0 failed"},
      {"cut after the second member", cut(b.starts[2]), 1, "may be cut short", "2 member(s) tested, 0 failed"},
      {"cut before the end mark", cut(b.end_mark), 1, "may be cut short", "3 member(s) tested, 0 failed"},
      {"cut inside the second header", cut(second + 10), 1, damaged_second, "1 member(s) tested, 0 failed"},
      {"cut inside the second member's data", cut(b.data[1] + 5), 1, "cut short", "2 member(s) tested, 1 failed"},
      {"cut inside the last member's data", cut(b.end_mark - 3), 1, "cut short", "3 member(s) tested, 1 failed"},
      {"junk after the end mark", whole + "trailing junk", 0, "13 bytes after the end",
       "3 member(s) tested, 0 failed"},
      {"intact", whole, 0, "", "3 member(s) tested, 0 failed"},
  };
  // Copied into a vector so that the rows computed in the loops below can join the ones written
  // out by hand.
  std::vector<Row> all(std::begin(rows), std::end(rows));
  // A flipped byte in each region of the second header (length, method,
  // sizes, time, attribute, level, data CRC, OS, extensions), caught by the
  // header CRC; and in the data, caught by the data CRC.
  for (uint64_t off : {0, 1, 3, 8, 12, 16, 19, 20, 22, 23, 25, 28}) {
    all.push_back({"header byte " + std::to_string(off), flip(second + off), 1, damaged_second, ""});
  }
  all.push_back({"last header byte", flip(b.data[1] - 1), 1, damaged_second, ""});
  // The first, middle and last byte of the data: with 700 bytes stored as they are, offsets 0, 350
  // and 699. The header is intact here, so all three members are tested and only B.TXT fails.
  for (uint64_t at : {b.data[1], (b.data[1] + b.starts[2]) / 2, b.starts[2] - 1}) {
    all.push_back({"data byte " + std::to_string(at - b.data[1]), flip(at), 1, "B.TXT", "3 member(s) tested, 1 failed"});
  }

  for (const Row& r : all) {
    SCOPED_TRACE(r.label);
    testutil::write_file(t.at("D.LZH"), r.bytes);
    testutil::ProgramResult v = lha_test::run_lha({"t", t.at("D.LZH")}, t.path());
    EXPECT_EQ(v.signal, 0);
    EXPECT_EQ(v.exit_code, r.t_exit) << v.out << v.err;
    if (!r.t_says.empty()) { EXPECT_NE(v.err.find(r.t_says), std::string::npos) << v.err; }
    // For a good archive silence is part of the result: apart from the summary nothing may be said
    // on standard error.
    if (r.t_exit == 0 && r.t_says.empty()) { EXPECT_EQ(lha_test::without_summary(v.err), ""); }
    if (!r.summary.empty()) { EXPECT_NE(v.out.find(r.summary), std::string::npos) << v.out; }
    EXPECT_EQ(v.err.find("0 member(s)"), std::string::npos) << v.err;

    testutil::ProgramResult l = lha_test::run_lha({"l", t.at("D.LZH")}, t.path());
    EXPECT_EQ(l.signal, 0);
    if (r.t_exit == 2) {
      // What is no archive gets no listing and no count of members.
      EXPECT_EQ(l.exit_code, 2) << l.err;
      EXPECT_EQ(l.out, "");
      EXPECT_EQ(v.out, "");
    }

    // Whatever x writes is a member that checked out, under its own name.
    std::error_code ec;
    // Cleared for each row, or a file extracted from the previous archive could pass for one made
    // from this one.
    lha_test::fs::remove_all(t.at("x"), ec);
    t.mkdir("x");
    testutil::ProgramResult x = lha_test::run_lha({"x", t.at("D.LZH")}, t.at("x"));
    EXPECT_EQ(x.signal, 0);
    if (r.t_exit == 2) { EXPECT_EQ(x.exit_code, 2); }
    // Says nothing of members that are missing, since a damaged one may rightly be left out. What
    // is there must have a known name and its full content.
    for (const auto& [name, content] : lha_test::read_tree(t.at("x"))) {
      // Has to be an ASSERT, because files.at below throws for a name that is not in the map.
      ASSERT_TRUE(files.count(name)) << name;
      EXPECT_TRUE(files.at(name) == content) << name;
    }
  }
}

TEST(HostileTest, ReaderTellsHowTheArchiveEnded) {
  testutil::TempTree t;
  t.write("w/A.TXT", "alpha\n");
  t.write("w/B.TXT", "beta\n");
  ASSERT_EQ(lha_test::run_lha({"a", "W", "A.TXT", "B.TXT"}, t.at("w")).exit_code, 0);
  const std::string whole = t.read("w/W.LZH");
  struct Row {
    const char* label;
    std::string bytes;
    bool end_mark;
    // Bytes found behind the end mark, counted even if they are zeros: 100 of them give 100.
    uint64_t after;
  } rows[] = {
      {"intact", whole, true, 0},
      {"junk after the end mark", whole + "xyz", true, 3},
      {"zeros after the end mark", whole + std::string(100, '\0'), true, 100},
      {"no end mark", whole.substr(0, whole.size() - 1), false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    testutil::write_file(t.at("E.LZH"), r.bytes);
    std::unique_ptr<ArchiveReader> rd = ArchiveReader::open(posix_host(), t.at("E.LZH"));
    ASSERT_TRUE(rd);
    MemberHeader h;
    std::string why;
    int members = 0;
    HeaderStatus st;
    while ((st = rd->next(&h, &why)) == HeaderStatus::kOk) ++members;
    // An archive without its end mark also ends with kEnd after the last member. Only saw_end_mark
    // tells the two apart.
    EXPECT_EQ(st, HeaderStatus::kEnd) << why;
    EXPECT_EQ(members, 2);
    EXPECT_EQ(rd->members_read(), 2u);
    EXPECT_EQ(rd->saw_end_mark(), r.end_mark);
    EXPECT_EQ(rd->bytes_after_end(), r.after);
  }
}

}  // namespace

namespace {

// Builds a member from ready-made extensions, so a test decides exactly which name fields are
// there and in what order. The end mark is left to the caller.
std::string level2_member(std::vector<std::string> exts, const std::string& data) {
  lzh_test::Level2 m;
  m.exts = std::move(exts);
  m.data = data;
  return lzh_test::level2(m);
}

}  // namespace

// Every name that extraction takes otherwise than stored gets one warning
// naming the member and what was done, whatever header form carried it.
TEST(HostileTest, EveryChangedNameIsNamedInAWarning) {
  using lzh_test::ext;
  using lzh_test::utf16;
  // Each row is a single member holding "cut\n". In the first, the explicit length 10 keeps the
  // bytes after the NUL in the stored name; extraction must stop at the NUL and write the file a.
  struct Row {
    const char* label;
    std::string member;
    const char* said;    // in the warning
    const char* landed;  // below the target
  } rows[] = {
      {"level 0 name cut at a NUL", lzh_test::level0(std::string("a\0/../../x", 10), "cut\n"), "NUL", "a"},
      {"level 0 rooted name", lzh_test::level0("\\rooted.txt", "cut\n"), "absolute path", "rooted.txt"},
      {"level 2 rooted name extension", level2_member({ext(0x01, "\\etc\\r2.txt")}, "cut\n"), "absolute path",
       "etc/r2.txt"},
      {"UTF-16 absolute name", level2_member({ext(0x01, "W.TXT"), ext(0x44, utf16(u"/etc/w.txt"))}, "cut\n"),
       "absolute path", "etc/w.txt"},
      {"UTF-16 absolute folder",
       level2_member({ext(0x01, "F.TXT"), ext(0x02, "D\xFF"), ext(0x45, utf16(u"/abs")), ext(0x44, utf16(u"f.txt"))},
                     "cut\n"),
       "absolute path", "abs/f.txt"},
      {"NUL inside a UTF-16 name",
       level2_member({ext(0x01, "DOSNAME.TXT"), ext(0x44, utf16(std::u16string(u"ab\0cd", 5)))}, "cut\n"), "UTF-16",
       "DOSNAME.TXT"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Layout l;
    // Written directly under the name that extract reads, since these members come ready encoded
    // and do not pass through build.
    testutil::write_file(l.t.at("H.LZH"), r.member + std::string(1, '\0'));
    testutil::ProgramResult x = l.extract();
    EXPECT_EQ(x.exit_code, 0) << x.err;
    EXPECT_NE(x.err.find("warning"), std::string::npos) << x.err;
    EXPECT_NE(x.err.find(r.said), std::string::npos) << x.err;
    size_t first = x.err.find("warning");
    // Searching on from just behind the first hit shows that there is no second warning, so one
    // changed name is not reported twice.
    EXPECT_EQ(x.err.find("warning", first + 1), std::string::npos) << "one warning: " << x.err;
    EXPECT_EQ(l.t.read("target/" + std::string(r.landed)), "cut\n");
    EXPECT_EQ(l.outside(), kUntouched);
  }
}
