/*
 * Reads and writes files in a temporary tree through the lf_ calls and compares lines, flags and
 * return values. Host paths are turned into DOS form first, because the lf_ calls take those. A
 * LineFile carries the state between calls: the pushed-back line, the flags of the last piece, the
 * status of the open and, once a written file is closed, the identity by which a later open
 * recognises it. Write errors are looked for at the close, since written lines wait in a buffer.
 */
#include "config/line_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dosview/drives.h"
#include "platform/host_posix.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

PosixHost host;

std::string dos(const std::string& host) {
  std::string d;
  EXPECT_TRUE(host_to_dos(host, &d)) << host;
  return d;
}

// A long line gives several entries. The marker entry keeps a failed open apart from an empty
// file, which gives no entries at all.
std::vector<std::string> read_all(const std::string& dos_path) {
  LineFile f;
  std::vector<std::string> lines;
  if (!lf_open(posix_host(), &f, dos_path.c_str(), "r")) return {"<not opened>"};
  char buf[kLineBufferSize];
  while (lf_next_line(&f, buf)) lines.push_back(buf);
  lf_close(&f);
  return lines;
}

struct ReadCase {
  const char* name;
  std::string content;
  std::vector<std::string> lines;
};

// A line is dropped when it is blank or when # is its first character after blanks. The literals
// holding \x40 are split before abc, as the hex escape would otherwise take those letters as
// digits.
TEST(LineFile, DeliversOnlySignificantLines) {
  const std::string x255(255, 'x');
  const std::vector<ReadCase> cases = {
      {"nothing significant", "\n\n   \n\t \t\n#c\n  \t# note\n\v\f\r\n", {}},
      {"comment after blanks skipped", "   # word\n  /KEEP\n", {"  /KEEP"}},
      {"hash further on kept", "/KEEP # word\n", {"/KEEP # word"}},
      {"last line without line end", "a\nlast", {"a", "last"}},
      {"300 characters in two pieces", std::string(300, 'y') + "\n", {std::string(255, 'y'), std::string(45, 'y')}},
      {"255 characters then a line end", x255 + "\nb\n", {x255, "b"}},
      {"lead byte first", "\x81\x40" "abc\n\x88\x9f\n", {"\x81\x40" "abc", "\x88\x9f"}},
      {"high bytes are no white space", "\xa0\n", {"\xa0"}},
      {"CR LF like LF", "a\r\n\r\n  \r\n#c\r\n  b \r\n", {"a", "  b "}},
      {"empty file", "", {}},
  };
  testutil::TempTree tree;
  for (const auto& c : cases) {
    tree.write("in.txt", c.content);
    EXPECT_EQ(read_all(dos(tree.at("in.txt"))), c.lines) << c.name;
  }
}

TEST(LineFile, PushbackReturnsTheLineThenGoesOn) {
  testutil::TempTree tree;
  tree.write("in.ini", "/A\n[zarbel]\n/B\n");
  LineFile f;
  std::string path = dos(tree.at("in.ini"));
  ASSERT_EQ(lf_open(posix_host(), &f, path.c_str(), "r"), 1);
  char buf[kLineBufferSize];
  ASSERT_EQ(lf_next_line(&f, buf), 1);
  ASSERT_EQ(lf_next_line(&f, buf), 1);
  EXPECT_STREQ(buf, "[zarbel]");
  lf_unread(&f, buf);
  EXPECT_EQ(f.pushback_pending, 1);
  ASSERT_EQ(lf_next_line(&f, buf), 1);
  EXPECT_STREQ(buf, "[zarbel]");
  EXPECT_EQ(f.pushback_pending, 0);
  ASSERT_EQ(lf_next_line(&f, buf), 1);
  EXPECT_STREQ(buf, "/B");
  // An empty line pushed back still comes back, and only once.
  lf_unread(&f, "");
  // Empty lines from the file are skipped, so a pushed-back one must go round that filter, and the
  // flag rather than the text must say that a line waits.
  ASSERT_EQ(lf_next_line(&f, buf), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(lf_next_line(&f, buf), 0);
  // A second unread replaces the first.
  lf_unread(&f, "one");
  lf_unread(&f, "two");
  ASSERT_EQ(lf_next_line(&f, buf), 1);
  EXPECT_STREQ(buf, "two");
  EXPECT_EQ(lf_next_line(&f, buf), 0);
  EXPECT_EQ(lf_close(&f), 1);
}

TEST(LineFile, UnreadNeverPassesTheLineBuffer) {
  LineFile f;
  std::string longer(400, 'z');
  // No file is open here: the pushed-back line is kept in the LineFile and comes back without a
  // stream. Its 400 characters are cut to kLineMax, so the copy fits buf.
  lf_unread(&f, longer.c_str());
  char buf[kLineBufferSize];
  ASSERT_EQ(lf_next_line(&f, buf), 1);
  EXPECT_EQ(std::string(buf), std::string(kLineMax, 'z'));
}

// line_cut says that the piece stopped before its line did, line_rest that it continues an earlier
// piece. 600 characters give 255, 255 and 90, so the middle piece has both flags; exactly 255
// followed by a line end or the end of the file are a whole line with neither.
TEST(LineFile, MarksCutLinesAndTheirRest) {
  struct Case {
    std::string content;
    std::vector<std::pair<int, int>> flags;  // line_cut, line_rest per line
  };
  const std::vector<Case> cases = {
      {std::string(300, 'a') + "\nb\n", {{1, 0}, {0, 1}, {0, 0}}},
      {std::string(600, 'a'), {{1, 0}, {1, 1}, {0, 1}}},
      {std::string(255, 'a'), {{0, 0}}},
      {std::string(255, 'a') + "\r\n/B\r\n", {{0, 0}, {0, 0}}},
      // The rest of a cut line is marked even when the piece before it was
      // passed over as blank.
      {std::string(255, ' ') + "/KEEP\n/B\n", {{0, 1}, {0, 0}}},
  };
  testutil::TempTree tree;
  for (const auto& c : cases) {
    tree.write("in.txt", c.content);
    std::string path = dos(tree.at("in.txt"));
    LineFile f;
    ASSERT_EQ(lf_open(posix_host(), &f, path.c_str(), "r"), 1);
    char buf[kLineBufferSize];
    std::vector<std::pair<int, int>> got;
    while (lf_next_line(&f, buf)) got.emplace_back(f.line_cut, f.line_rest);
    lf_close(&f);
    EXPECT_EQ(got, c.flags) << c.content.size();
  }
}

// Unlike lf_next_line, lf_next_piece also delivers empty lines, comments and blank pieces.
TEST(LineFile, PiecesComeAsTheyAreWithTheirFlags) {
  struct Piece {
    std::string text;
    int cut, rest;
    bool operator==(const Piece& o) const { return text == o.text && cut == o.cut && rest == o.rest; }
  };
  const std::string a255(255, 'a'), b255(255, ' ');
  testutil::TempTree tree;
  // The third line holds 512 characters and so comes as 255, 255 and 2. The fourth leaves "  #x"
  // as its rest, which would look like a comment line if line_rest were not 1.
  tree.write("in.txt", "\n  # note\n" + a255 + b255 + "  \n" + a255 + "  #x\nz");
  std::string path = dos(tree.at("in.txt"));
  LineFile f;
  ASSERT_EQ(lf_open(posix_host(), &f, path.c_str(), "r"), 1);
  char buf[kLineBufferSize];
  std::vector<Piece> got;
  while (lf_next_piece(&f, buf)) got.push_back({buf, f.line_cut, f.line_rest});
  EXPECT_EQ(lf_read_failed(&f), 0);
  lf_close(&f);
  const std::vector<Piece> expected = {
      {"", 0, 0}, {"  # note", 0, 0}, {a255, 1, 0}, {b255, 1, 1}, {"  ", 0, 1},
      {a255, 1, 0}, {"  #x", 0, 1}, {"z", 0, 0},
  };
  // A wrong count must end the test here, because the loop below indexes expected by the size of
  // got.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == expected[i]) << i << ": [" << got[i].text << "]";
}

TEST(LineFile, AReadErrorIsToldFromTheEnd) {
  // Reading a process's memory from address 0 fails: a file that opens but
  // cannot be read.
  std::string path;
  if (!host_to_dos("/proc/self/mem", &path)) GTEST_SKIP() << "/proc not reachable";
  LineFile f;
  if (!lf_open(posix_host(), &f, path.c_str(), "r")) GTEST_SKIP() << "/proc/self/mem cannot be opened";
  char buf[kLineBufferSize];
  // The return value is the same 0 as at the end of the file, so a caller has to ask
  // lf_read_failed before it takes the file as complete.
  EXPECT_EQ(lf_next_piece(&f, buf), 0);
  EXPECT_EQ(lf_read_failed(&f), 1);
  lf_close(&f);
}

TEST(LineFile, OpenFailuresLeaveNoStream) {
  testutil::TempTree tree;
  std::string missing = dos(tree.at("missing.txt"));
  LineFile f;
  EXPECT_EQ(lf_open(posix_host(), &f, missing.c_str(), "r"), 0);
  EXPECT_FALSE(f.input);
  char buf[kLineBufferSize];
  EXPECT_EQ(lf_next_line(&f, buf), 0);
  tree.write("there.txt", "x\n");
  std::string there = dos(tree.at("there.txt"));
  // The file exists, so it is the mode that lf_open turns down.
  EXPECT_EQ(lf_open(posix_host(), &f, there.c_str(), "a"), 0);
  EXPECT_FALSE(f.input);
  EXPECT_FALSE(f.output);
  std::string in_missing_dir = dos(tree.at("no/such/dir.txt"));
  EXPECT_EQ(lf_open_write(host, &f, in_missing_dir.c_str(), "w"), 0);
  EXPECT_EQ(lf_write_line(&f, "x", 1), 0);
  // Closing without a stream counts as success, even after the refused write.
  EXPECT_EQ(lf_close(&f), 1);
}

TEST(LineFile, WritesLinesAndReadsThemBack) {
  testutil::TempTree tree;
  tree.write("out.res", "old content that must go\n");
  std::string path = dos(tree.at("out.res"));
  LineFile f;
  ASSERT_EQ(lf_open_write(host, &f, path.c_str(), "w"), 1);
  EXPECT_EQ(lf_write_line(&f, "/BAT/NOHEAD/NOTRAIL", 1), 1);
  EXPECT_EQ(lf_write_line(&f, "/RECURSE", 1), 1);
  // The last argument decides on the line end: 0 leaves "tail" without one, as the file's content
  // shows.
  EXPECT_EQ(lf_write_line(&f, "tail", 0), 1);
  EXPECT_EQ(lf_close(&f), 1);
  EXPECT_EQ(tree.read("out.res"), "/BAT/NOHEAD/NOTRAIL\n/RECURSE\ntail");
}

TEST(LineFile, ReportsAFailedWrite) {
  testutil::TempTree tree;
  testutil::FaultHost faults;
  std::string path = dos(tree.at("out.res"));
  LineFile f;
  ASSERT_EQ(lf_open_write(faults, &f, path.c_str(), "w"), 1);
  faults.fail_write(1);
  EXPECT_EQ(lf_write_line(&f, "lost", 1), 1);  // buffered: the close tells
  EXPECT_EQ(lf_close(&f), 0);
  EXPECT_EQ(faults.writes(), 1);
}

TEST(LineFile, WritingModesNeedAHost) {
  testutil::TempTree tree;
  std::string path = dos(tree.at("out.res"));
  LineFile f;
  // The refused mode must leave no file behind; lf_open_write is the call that opens for writing.
  EXPECT_EQ(lf_open(posix_host(), &f, path.c_str(), "w"), 0);
  EXPECT_FALSE(tree.exists("out.res"));
}

// /dev/full can be opened, but each write to it fails for lack of space, so here the error comes
// from the system rather than from a FaultHost.
TEST(LineFile, CloseReportsAFullDisk) {
  std::string path;
  if (!host_to_dos("/dev/full", &path)) GTEST_SKIP() << "/dev/full not reachable";
  LineFile f;
  if (!lf_open_write(host, &f, path.c_str(), "w")) GTEST_SKIP() << "/dev/full cannot be opened";
  // The write lands in the buffer; only the close can tell.
  lf_write_line(&f, "buffered", 1);
  EXPECT_EQ(lf_close(&f), 0);
}

}  // namespace

TEST(LineFile, AWorkFileIsReadBackOnlyAsThisRunLeftIt) {
  testutil::TempTree tree;
  tree.write("_LHA_.RES", "left by an earlier run\n");
  ::chmod(tree.at("_LHA_.RES").c_str(), 0666);
  std::string path = dos(tree.at("_LHA_.RES"));
  LineFile w;
  // The earlier file is a plain one, so "wx" replaces it instead of failing because the name is
  // taken.
  ASSERT_EQ(lf_open_write(host, &w, path.c_str(), "wx"), 1);
  EXPECT_EQ(w.open_status, OwnFileStatus::kOk);
  EXPECT_EQ(lf_write_line(&w, "C:\\DATA\\A.TXT", 1), 1);
  EXPECT_EQ(lf_close(&w), 1);
  EXPECT_TRUE(w.identity.known);
  // 13 characters of path and the line end.
  EXPECT_EQ(w.identity.size, 14u);
  struct stat st;
  ASSERT_EQ(::stat(tree.at("_LHA_.RES").c_str(), &st), 0);
  // The 0666 of the earlier file must not carry over: the new list is for its owner alone.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  LineFile r;
  char buf[kLineBufferSize];
  ASSERT_EQ(lf_open_own(posix_host(), &r, path.c_str(), &w.identity), 1);
  ASSERT_EQ(lf_next_line(&r, buf), 1);
  EXPECT_STREQ(buf, "C:\\DATA\\A.TXT");
  lf_close(&r);
  // One line more than this run wrote: not this run's list.
  tree.write("_LHA_.RES", "C:\\DATA\\A.TXT\nC:\\etc\\shadow\n");
  // The file now has 28 bytes against the 14 in the identity.
  EXPECT_EQ(lf_open_own(posix_host(), &r, path.c_str(), &w.identity), 0);
  EXPECT_EQ(r.open_status, OwnFileStatus::kChanged);
  EXPECT_FALSE(r.input);
  // Without an identity: any of the user's own files no one else may write.
  ::chmod(tree.at("_LHA_.RES").c_str(), 0600);
  EXPECT_EQ(lf_open_own(posix_host(), &r, path.c_str(), nullptr), 1);
  lf_close(&r);
  ::chmod(tree.at("_LHA_.RES").c_str(), 0622);
  // 0622 lets group and others write, which is enough to refuse the file when there is no identity
  // to compare.
  EXPECT_EQ(lf_open_own(posix_host(), &r, path.c_str(), nullptr), 0);
  EXPECT_EQ(r.open_status, OwnFileStatus::kOpenToOthers);
  // A link in the file's place is no work file.
  ::unlink(tree.at("_LHA_.RES").c_str());
  ::symlink("/etc/passwd", tree.at("_LHA_.RES").c_str());
  // Neither mode follows the link or replaces it, unlike the plain file that "wx" replaced above.
  EXPECT_EQ(lf_open_write(host, &w, path.c_str(), "wx"), 0);
  EXPECT_EQ(w.open_status, OwnFileStatus::kNotPlain);
  EXPECT_EQ(lf_open_write(host, &w, path.c_str(), "w"), 0);
  EXPECT_EQ(w.open_status, OwnFileStatus::kNotPlain);
}
