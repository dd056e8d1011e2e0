/*
 * Runs the file classes and path helpers against a temporary tree mapped as drive C:, with a host
 * that can be told to fail writes. The fixture makes c/work the current folder, so a bare DOS name
 * such as IN.TXT lands there, and the tests compare what the classes report with what is really on
 * disk. The path splitting tests at the end need no files and do without the fixture.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/cp932.h"
#include "platform/dosview/drives.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

using testutil::TempTree;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.mkdir("c/work");
    testutil::map_drives("C=" + t_.at("c"), t_.at("c/work"));
  }
  void TearDown() override {
    // The mapping is not part of the fixture object, so it is put back by hand before the
    // temporary tree goes away.
    testutil::map_drives("C=/", "/");
  }
  testutil::FaultHost host_;
  std::vector<std::string> lines(const char* dos, size_t max) {
    std::vector<std::string> out;
    auto f = InputFile::open(host_, dos);
    // A marker line instead of an empty list, so a failed open cannot pass for an empty file.
    if (!f) return {"(cannot open)"};
    std::string line;
    while (f->read_line(&line, max)) out.push_back(line);
    EXPECT_FALSE(f->error());
    return out;
  }
  TempTree t_;
};

TEST_F(FilesTest, ReadsLfAndCrLfLines) {
  t_.write("c/work/in.txt", "one\r\ntwo\nthree\r\rx\r\nlast");
  // Only a CR directly before an LF is dropped: the two after "three" stay, and "last" comes back
  // without a line end.
  EXPECT_EQ(lines("IN.TXT", 100),
            (std::vector<std::string>{"one\n", "two\n", "three\r\rx\n", "last"}));
}

TEST_F(FilesTest, LongLinesComeInPieces) {
  t_.write("c/work/in.txt", "abcdefgh\r\nij\n");
  // With max 3 the last two letters and the CR LF fit in one piece, since the pair counts as one
  // byte.
  EXPECT_EQ(lines("C:\\WORK\\IN.TXT", 3),
            (std::vector<std::string>{"abc", "def", "gh\n", "ij\n"}));
  // A piece that ends just before a line end; a lone CR inside a piece.
  t_.write("c/work/in.txt", "abc\r\nd\re\rfgh");
  // "abc" fills its piece before the CR is looked at, so the line end comes alone in the next one.
  EXPECT_EQ(lines("IN.TXT", 3), (std::vector<std::string>{"abc", "\n", "d\re", "\rfg", "h"}));
}

TEST_F(FilesTest, CrLfAcrossTheReadBufferEdge) {
  // 65535 letters and the CR fill exactly one read of 65536 bytes; the LF arrives with the next,
  // so read_line must refill before it can judge the CR.
  std::string big(65535, 'a');
  t_.write("c/work/in.txt", big + "\r\nb\r\n");
  EXPECT_EQ(lines("IN.TXT", 100000), (std::vector<std::string>{big + "\n", "b\n"}));
}

TEST_F(FilesTest, OpenFailures) {
  EXPECT_EQ(InputFile::open(host_, "MISSING.TXT"), nullptr);
  EXPECT_EQ(InputFile::open(host_, "C:\\WORK"), nullptr);  // a directory
  EXPECT_EQ(OutputFile::create(host_, "NOSUCH\\OUT.TXT"), nullptr);
}

TEST_F(FilesTest, WritesAndTruncates) {
  t_.write("c/work/out.txt", "old content that is long");
  auto f = OutputFile::create(host_, "OUT.TXT");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->write("line 1\n"));
  EXPECT_TRUE(f->write(cp932_text("日本\n")));
  EXPECT_TRUE(f->close());
  // The new text is 12 bytes and the old was 24, so a missing truncation would show as a leftover
  // tail. The lower-case name also shows that OUT.TXT found the existing file.
  EXPECT_EQ(t_.read("c/work/out.txt"), "line 1\n" + cp932_text("日本\n"));
}

TEST_F(FilesTest, RefusesASymlinkAtTheLastComponent) {
  t_.write("c/victim.txt", "keep");
  ASSERT_EQ(symlink(t_.at("c/victim.txt").c_str(), t_.at("c/work/link.txt").c_str()), 0);
  // The exclusive create meets the link, and judging the name itself rather than its target
  // refuses it.
  EXPECT_EQ(OutputFile::create(host_, "LINK.TXT"), nullptr);
  EXPECT_EQ(t_.read("c/victim.txt"), "keep");
  // A link earlier in the path is followed: the user named it.
  ASSERT_EQ(symlink(t_.at("c/work").c_str(), t_.at("c/alias").c_str()), 0);
  auto f = OutputFile::create(host_, "C:\\ALIAS\\NEW.TXT");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->close());
  EXPECT_TRUE(t_.exists("c/work/NEW.TXT"));
}

TEST_F(FilesTest, AFailedWriteFailsTheFileOnly) {
  host_.fail_write(1);
  auto f = OutputFile::create(host_, "OUT.TXT");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->write("a"));  // buffered: the host sees it at the close
  EXPECT_FALSE(f->close());
  // One host write in all: the failed flush is not repeated by close() or later by the destructor.
  EXPECT_EQ(host_.writes(), 1);
  // The fault came once; the next file writes normally.
  auto g = OutputFile::create(host_, "OUT2.TXT");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->write("x"));
  EXPECT_TRUE(g->close());
  EXPECT_EQ(t_.read("c/work/OUT2.TXT"), "x");
}

TEST_F(FilesTest, AFullDiskFailsTheWriteThatCrossesIt) {
  host_.fill_disk_after(3);
  auto f = OutputFile::create(host_, "OUT.TXT");
  ASSERT_NE(f, nullptr);
  // 70000 bytes pass the 65536 threshold, so the failure shows in this call and not only at the
  // close.
  EXPECT_FALSE(f->write(std::string(70000, 'z')));  // more than is buffered: written now
  EXPECT_FALSE(f->write("more"));                  // the file stays failed
  EXPECT_FALSE(f->close());
  EXPECT_EQ(t_.read("c/work/OUT.TXT"), "zzz");
}

TEST_F(FilesTest, CloseReportsAFailedFlush) {
  // /dev/full opens normally but fails each write for lack of space, so the 8 buffered bytes meet
  // the error only in close().
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testutil::map_drives("C=" + t_.at("c") + ";X=/dev", t_.at("c"));
  auto f = OutputFile::create(host_, "X:\\FULL");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->write("buffered"));
  EXPECT_FALSE(f->close());
}

TEST_F(FilesTest, ExistsAndDelete) {
  t_.write("c/work/f.txt", "x");
  EXPECT_TRUE(file_exists("F.TXT"));
  EXPECT_FALSE(dir_exists("F.TXT"));
  EXPECT_TRUE(dir_exists("C:\\WORK"));
  EXPECT_FALSE(file_exists("C:\\WORK"));
  EXPECT_FALSE(delete_file("C:\\WORK"));
  EXPECT_TRUE(delete_file("f.txt"));
  EXPECT_FALSE(t_.exists("c/work/f.txt"));
  EXPECT_FALSE(file_exists("F.TXT"));
}

TEST(PathPartsTest, SplitsAsDosDoes) {
  // The last dot of the last component starts the extension, so "ARCH.TAR.LZH" gives "ARCH.TAR"
  // and ".LZH", and ".profile" is all extension. ".." is kept whole as a name, and the dot in
  // "a/b.c/" belongs to the directory.
  struct Case { std::string path, drive, dir, name, ext; } cases[] = {
      {"C:\\WORK\\FILE.TXT", "C:", "\\WORK\\", "FILE", ".TXT"},
      {"a/b.c/name", "", "a/b.c/", "name", ""},
      {"ARCH.TAR.LZH", "", "", "ARCH.TAR", ".LZH"},
      {"D:", "D:", "", "", ""},
      {"..", "", "", "..", ""},
      {"\\DIR\\", "", "\\DIR\\", "", ""},
      {".profile", "", "", "", ".profile"},
      // 表 is 0x95 0x5C: its second byte is no separator.
      {cp932_text("表\\表.TXT"), "", cp932_text("表\\"), cp932_text("表"), ".TXT"},
      {cp932_text("C:表"), "C:", "", cp932_text("表"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PathParts p = split_path(c.path);
    EXPECT_EQ(p.drive, c.drive);
    EXPECT_EQ(p.dir, c.dir);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.ext, c.ext);
    EXPECT_EQ(join_path(p), c.path);
  }
}

TEST(PathPartsTest, JoinAddsMissingSeparators) {
  EXPECT_EQ(join_path({"C", "\\WORK", "F", "TXT"}), "C:\\WORK\\F.TXT");
  // The directory ends in the byte 0x5C, but as the second half of a double-byte character, so a
  // separator must still be added.
  EXPECT_EQ(join_path({"", cp932_text("表"), "F", ""}), cp932_text("表") + "\\F");
  EXPECT_EQ(join_path({"", "dir/", "F", ".X"}), "dir/F.X");
}

}  // namespace
