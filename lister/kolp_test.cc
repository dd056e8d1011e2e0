// KOLP.EXE run as a program on temporary trees mapped as drive D.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "tests/testutil/reachable_bin.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace {

using testutil::local_time;
using testutil::ProgramResult;

// The line end is dropped and a final one adds no empty line: "a\n\nb\n" gives "a", "" and "b". A
// last line without a line end is kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// Takes a copy, so the caller's vector keeps its order. Applied to both sides of a comparison
// where the order of the list is not promised.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Three options in one argument. Each drops one thing: /BAT the date and size columns, /NOHEAD the
// header, /NOTRAIL the totals.
const char* const kBare = "/BAT/NOHEAD/NOTRAIL";

// Runs the built KOLP.EXE as a child process, with a fresh temporary tree as drive D for each
// test. Names, sizes and dates of the tree are fixed in SetUp, and many expected lists depend on
// them.
class KolpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No hour is given, which means noon: the readable listing expects 12:00 for such a time.
    const int64_t base = local_time(2025, 6, 1);
    for (const char* f : {"WORK/A.TXT", "WORK/B.DAT", "WORK/readme", "WORK/SUB/C.TXT", "WORK/SUB/D.OBJ",
                          "WORK/X/SUB/E.TXT", "WORK/X/F.TXT", "WORK/TEMP/G.TXT", "USERS/bob/DOCS/H.TXT",
                          "USERS/amy/DOCS/I.TXT", "USERS/amy/OTHER/J.TXT"}) {
      // Each file is as long as its own path here: WORK/SUB/C.TXT has 14 bytes, WORK/X/F.TXT 12.
      // Renaming a file changes the sizes that the readable listing expects.
      t_.write(f, std::string(std::strlen(f), 'x'));
      t_.set_mtime(f, base);
    }
    // These dates lie close around 12 June 2025, the day the date cases use: F.TXT ends one second
    // before it, C.TXT and D.OBJ are its first and last second, E.TXT is the first second after
    // it. Files not named here stay at 1 June.
    t_.set_mtime("WORK/A.TXT", local_time(2025, 6, 10));
    t_.set_mtime("WORK/readme", local_time(2025, 6, 15));
    t_.set_mtime("WORK/SUB/C.TXT", local_time(2025, 6, 12, 0, 0, 0));     // first second of the day
    t_.set_mtime("WORK/SUB/D.OBJ", local_time(2025, 6, 12, 23, 59, 59));  // last second of the day
    t_.set_mtime("WORK/X/F.TXT", local_time(2025, 6, 11, 23, 59, 59));
    t_.set_mtime("WORK/X/SUB/E.TXT", local_time(2025, 6, 13, 0, 0, 0));
  }

  // The program's path goes in front of the arguments. Without a cwd the child starts in the root
  // of drive D, so WORK\SUB is a valid relative start.
  ProgramResult kolp(std::vector<std::string> args, const std::string& cwd = "") {
    args.insert(args.begin(), testutil::bin_path("KOLP.EXE"));
    testutil::ProgramOptions o;
    o.env["DOSDRIVES"] = "D=" + t_.path();
    o.cwd = cwd.empty() ? t_.path() : cwd;
    return testutil::run_program(args, o);
  }

  testutil::TempTree t_;
};

// One command line and the list it must give. An empty expected list stands for a start that is
// refused.
struct ListCase {
  std::vector<std::string> args;       // after the bare-list options
  std::vector<std::string> expected;   // list lines
  bool ordered;                        // else compared as a set
};

// A start that names a directory lists what is in it. If the directory is reached through a
// wildcard, as in D:\USERS\*\DOCS, its own <DIR> line is listed too. The fixed part of a path
// stays as typed and the rest takes the spelling on disk: d:\work\...\sub gives d:\work\SUB\C.TXT.
TEST_F(KolpTest, OptionsAndStartsTable) {
  // DIR groups wherever it stands, so (NAME,DIR) puts SUB, TEMP and X before A.TXT, and readme
  // follows B.DAT because case does not count. With /RECURSE the contents of a directory come at
  // that directory's place, before the files of the level above: X\SUB\E.TXT, X\F.TXT, then A.TXT.
  // Dates count whole days: /SINCE=25-06-12 takes C.TXT at 00:00:00 and leaves out F.TXT, one
  // second older. /BEFORE=25-06-12 does the reverse with E.TXT, the first second of the 13th.
  const std::vector<ListCase> cases = {
      {{"D:\\WORK\\*.TXT"}, {"D:\\WORK\\A.TXT"}, false},
      {{"/SORT=(NAME,DIR)", "D:\\WORK"},
       {"D:\\WORK\\SUB <DIR>", "D:\\WORK\\TEMP <DIR>", "D:\\WORK\\X <DIR>", "D:\\WORK\\A.TXT", "D:\\WORK\\B.DAT",
        "D:\\WORK\\readme"},
       true},
      {{"/SORT=RDIR", "D:\\WORK\\"},
       {"D:\\WORK\\A.TXT", "D:\\WORK\\B.DAT", "D:\\WORK\\readme", "D:\\WORK\\SUB <DIR>", "D:\\WORK\\TEMP <DIR>",
        "D:\\WORK\\X <DIR>"},
       true},
      {{"/SORT=TIME", "D:\\WORK\\*.*"},
       {"D:\\WORK\\B.DAT", "D:\\WORK\\SUB <DIR>", "D:\\WORK\\TEMP <DIR>", "D:\\WORK\\X <DIR>", "D:\\WORK\\A.TXT",
        "D:\\WORK\\readme"},
       false},
      {{"/SORT", "D:\\WORK\\X"}, {"D:\\WORK\\X\\F.TXT", "D:\\WORK\\X\\SUB <DIR>"}, true},  // bare: NAME
      {{"/NOSORT", "D:\\WORK\\SUB"}, {"D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\SUB\\D.OBJ"}, false},
      {{"/SORT=(RTIME)", "D:\\WORK\\SUB"}, {"D:\\WORK\\SUB\\D.OBJ", "D:\\WORK\\SUB\\C.TXT"}, true},
      {{"/SORT=(EXT,NAME)", "D:\\WORK\\*.*"},
       {"D:\\WORK\\readme", "D:\\WORK\\SUB <DIR>", "D:\\WORK\\TEMP <DIR>", "D:\\WORK\\X <DIR>", "D:\\WORK\\B.DAT",
        "D:\\WORK\\A.TXT"},
       false},
      // *.* takes names without a dot; "*." only those.
      {{"D:\\WORK\\*."}, {"D:\\WORK\\readme", "D:\\WORK\\SUB <DIR>", "D:\\WORK\\TEMP <DIR>", "D:\\WORK\\X <DIR>"}, false},
      {{"/RECURSE", "/SORT=(NAME,DIR)", "D:\\WORK\\*.TXT"},
       {"D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\TEMP\\G.TXT", "D:\\WORK\\X\\SUB\\E.TXT", "D:\\WORK\\X\\F.TXT",
        "D:\\WORK\\A.TXT"},
       true},
      {{"/RECURSE", "/SORT=(NAME,DIR)", "D:\\WORK\\X"},
       {"D:\\WORK\\X\\SUB <DIR>", "D:\\WORK\\X\\SUB\\E.TXT", "D:\\WORK\\X\\F.TXT"},
       true},
      {{"D:\\WORK\\...\\SUB\\*.TXT"}, {"D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\X\\SUB\\E.TXT"}, false},
      {{"d:\\work\\...\\sub"}, {"d:\\work\\SUB\\C.TXT", "d:\\work\\SUB\\D.OBJ", "d:\\work\\X\\SUB\\E.TXT"}, false},
      {{"D:\\WORK\\...\\X\\SUB"}, {"D:\\WORK\\X\\SUB\\E.TXT"}, false},
      {{"D:\\WORK\\...\\*.TXT"}, {}, false},  // refused, see BadCommandLinesAndStarts
      {{"D:\\USERS\\*\\DOCS"},
       {"D:\\USERS\\amy\\DOCS <DIR>", "D:\\USERS\\amy\\DOCS\\I.TXT", "D:\\USERS\\bob\\DOCS <DIR>",
        "D:\\USERS\\bob\\DOCS\\H.TXT"},
       false},
      {{"D:\\USERS\\*\\*\\*.TXT"},
       {"D:\\USERS\\amy\\DOCS\\I.TXT", "D:\\USERS\\amy\\OTHER\\J.TXT", "D:\\USERS\\bob\\DOCS\\H.TXT"},
       false},
      {{"D:\\USERS\\[a]*\\*\\*.TXT"}, {"D:\\USERS\\amy\\DOCS\\I.TXT", "D:\\USERS\\amy\\OTHER\\J.TXT"}, false},
      {{"D:\\USERS\\...\\DOCS\\?.TXT"}, {"D:\\USERS\\amy\\DOCS\\I.TXT", "D:\\USERS\\bob\\DOCS\\H.TXT"}, false},
      // Relative to the current directory (the drive's root here), as written.
      {{"WORK\\SUB\\*.TXT"}, {"WORK\\SUB\\C.TXT"}, false},
      {{"/EXCLUDE=*.OBJ", "D:\\WORK\\...\\SUB"}, {"D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\X\\SUB\\E.TXT"}, false},
      {{"/EXCLUDE=(TEMP,X)", "/RECURSE", "D:\\WORK\\*.TXT"}, {"D:\\WORK\\A.TXT", "D:\\WORK\\SUB\\C.TXT"}, false},
      {{"/EXCLUDE=D:\\WORK\\X\\SUB\\*.TXT", "D:\\WORK\\...\\"},
       {"D:\\WORK\\A.TXT", "D:\\WORK\\B.DAT", "D:\\WORK\\readme", "D:\\WORK\\SUB <DIR>", "D:\\WORK\\SUB\\C.TXT",
        "D:\\WORK\\SUB\\D.OBJ", "D:\\WORK\\TEMP <DIR>", "D:\\WORK\\TEMP\\G.TXT", "D:\\WORK\\X <DIR>",
        "D:\\WORK\\X\\F.TXT", "D:\\WORK\\X\\SUB <DIR>"},
       false},
      // A directory path: nothing in it, nor below it.
      {{"/EXCLUDE=D:\\WORK\\X", "/RECURSE", "D:\\WORK\\*.TXT"},
       {"D:\\WORK\\A.TXT", "D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\TEMP\\G.TXT"},
       false},
      // A path applies in its directory only.
      {{"/EXCLUDE=D:\\WORK\\*.TXT", "/RECURSE", "D:\\WORK\\*.TXT"},
       {"D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\TEMP\\G.TXT", "D:\\WORK\\X\\SUB\\E.TXT", "D:\\WORK\\X\\F.TXT"},
       false},
      {{"/EXCLUDE=D:\\WORK\\...\\SUB\\", "/RECURSE", "D:\\WORK\\*.TXT"},
       {"D:\\WORK\\A.TXT", "D:\\WORK\\TEMP\\G.TXT", "D:\\WORK\\X\\F.TXT"},
       false},
      // An exclusion whose base lies above the start.
      {{"/EXCLUDE=D:\\WORK\\...\\SUB\\", "/RECURSE", "D:\\WORK\\X"},
       {"D:\\WORK\\X\\F.TXT", "D:\\WORK\\X\\SUB <DIR>"},
       false},
      {{"/EXCLUDE=D:\\USERS\\*\\DOCS", "/RECURSE", "D:\\USERS\\amy"},
       {"D:\\USERS\\amy\\OTHER <DIR>", "D:\\USERS\\amy\\OTHER\\J.TXT"},
       false},
      {{"/EXCLUDE=D:\\USERS\\*\\DOCS", "D:\\USERS\\...\\*.TXT"}, {}, false},  // refused start
      {{"/EXCLUDE=D:\\USERS\\*\\DOCS", "D:\\USERS\\...\\"},
       {"D:\\USERS\\amy <DIR>", "D:\\USERS\\bob <DIR>", "D:\\USERS\\amy\\OTHER <DIR>",
        "D:\\USERS\\amy\\OTHER\\J.TXT"},
       false},
      // Dates: the whole local day, on both ends.
      {{"/SINCE=25-06-12", "D:\\WORK\\...\\*.TXT"}, {}, false},  // refused start
      {{"/SINCE=25-06-12", "/RECURSE", "D:\\WORK\\*.TXT"}, {"D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\X\\SUB\\E.TXT"}, false},
      // A year typed in full is that year.
      {{"/SINCE=2025-06-12", "/RECURSE", "D:\\WORK\\*.TXT"}, {"D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\X\\SUB\\E.TXT"}, false},
      {{"/BEFORE=25-06-12", "/RECURSE", "D:\\WORK\\*.TXT"},
       {"D:\\WORK\\A.TXT", "D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\TEMP\\G.TXT", "D:\\WORK\\X\\F.TXT"},
       false},
      {{"/SINCE=25-06-12", "/BEFORE=25-6-12", "D:\\WORK\\SUB"}, {"D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\SUB\\D.OBJ"}, false},
      {{"/SINCE=25-06-13", "/RECURSE", "D:\\WORK"},
       {"D:\\WORK\\readme", "D:\\WORK\\SUB <DIR>", "D:\\WORK\\TEMP <DIR>", "D:\\WORK\\X <DIR>",
        "D:\\WORK\\X\\SUB <DIR>", "D:\\WORK\\X\\SUB\\E.TXT"},
       false},
  };
  for (const ListCase& c : cases) {
    std::vector<std::string> args = {kBare};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string label;
    // The whole command line is the label, as many cases share their first option.
    for (const std::string& a : args) label += a + " ";
    SCOPED_TRACE(label);
    ProgramResult r = kolp(args);
    std::vector<std::string> got = lines_of(r.out);
    // For these only the failing exit is checked here; the message for such a start is checked in
    // BadCommandLinesAndStarts.
    if (c.expected.empty()) {
      EXPECT_NE(r.exit_code, 0);
      continue;
    }
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // A listing that succeeds must not print a warning either.
    EXPECT_EQ(r.err, "");
    if (c.ordered) {
      EXPECT_EQ(got, c.expected);
    } else {
      // Without a sort option the order is the directory's own and differs between file systems.
      // Cases whose sort key leaves the place of some entries open, such as the times of
      // directories, are compared this way too.
      EXPECT_EQ(sorted(got), sorted(c.expected));
    }
  }
}

// Builds its files around the real clock, because the child process works out today by itself.
TEST_F(KolpTest, RelativeDates) {
  t_.write("NEW/today.txt", "t");
  t_.write("NEW/yesterday.txt", "y");
  t_.write("NEW/old.txt", "o");
  std::time_t now = std::time(nullptr);
  std::tm tm_now;
  localtime_r(&now, &tm_now);
  // Noon leaves room on both sides: 24 hours earlier is still yesterday when the clocks change, at
  // 11:00 or 13:00. The tm fields count years from 1900 and months from 0, hence the additions.
  int64_t noon = local_time(tm_now.tm_year + 1900, tm_now.tm_mon + 1, tm_now.tm_mday, 12);
  t_.set_mtime("NEW/today.txt", noon);
  t_.set_mtime("NEW/yesterday.txt", noon - 24 * 3600);
  t_.set_mtime("NEW/old.txt", noon - 10 * 24 * 3600);
  struct DateCase {
    std::vector<std::string> options;
    std::vector<std::string> expected;
  };
  // TODAY, YESTERDAY and TOMORROW may be shortened, as YEST shows. Both ends include their day:
  // /BEFORE=YESTERDAY still lists yesterday.txt, and /BEFORE=TOMORROW with /SINCE=YESTERDAY leaves
  // out only old.txt.
  const std::vector<DateCase> cases = {
      {{"/SINCE"}, {"D:\\NEW\\today.txt"}},
      {{"/SINCE=TODAY"}, {"D:\\NEW\\today.txt"}},
      {{"/SINCE=--"}, {"D:\\NEW\\today.txt"}},  // every field empty: today
      {{"/SINCE=YEST"}, {"D:\\NEW\\today.txt", "D:\\NEW\\yesterday.txt"}},
      {{"/BEFORE=YESTERDAY"}, {"D:\\NEW\\old.txt", "D:\\NEW\\yesterday.txt"}},
      {{"/BEFORE=TOMORROW", "/SINCE=YESTERDAY"}, {"D:\\NEW\\today.txt", "D:\\NEW\\yesterday.txt"}},
      {{"/SINCE=TOMORROW"}, {}},
  };
  for (const DateCase& c : cases) {
    std::vector<std::string> args = {kBare};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("D:\\NEW");
    // Index 1 is the first date option, as index 0 holds the bare-list options.
    SCOPED_TRACE(args[1]);
    ProgramResult r = kolp(args);
    // An empty list here means that nothing matched, which is exit code 2 and not an error.
    EXPECT_EQ(r.exit_code, c.expected.empty() ? 2 : 0) << r.err;
    EXPECT_EQ(sorted(lines_of(r.out)), sorted(c.expected));
  }
}

// Options come from the file and the starts from the command line, and both end up in one command
// text.
TEST_F(KolpTest, ResponseFileExactlyAsTheDriverWritesIt) {
  t_.mkdir("TMP");
  t_.write("TMP/_KOLP_.RES",
           "/BAT/NOHEAD/NOTRAIL\n/OUT=D:\\TMP\\_TEMP_.DAT\n/RECURSE\n/SORT=(NAME,DIR)\n/SINCE=25-06-12\n"
           "/BEFORE=25-12-31\n/EXCLUDE=(*.OBJ,D:\\WORK\\X\\SUB)\n");
  // Two starts, listed one after the other in the order given. The first already covers every
  // level below WORK, and /RECURSE must not list those entries a second time.
  ProgramResult r = kolp({"@D:\\TMP\\_KOLP_.RES", "D:\\WORK\\...\\", "D:\\USERS\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // With /OUT the list goes to the file alone.
  EXPECT_EQ(r.out, "");
  // Compared as a whole, so order counts too. A.TXT, F.TXT and G.TXT are older than 12 June, D.OBJ
  // falls to the pattern and E.TXT to the excluded directory, whose own <DIR> line stays. The
  // files below USERS date from 1 June, so only directories remain there. The name readme comes
  // after the directories because DIR groups them first.
  EXPECT_EQ(t_.read("TMP/_TEMP_.DAT"),
            "D:\\WORK\\SUB <DIR>\n"
            "D:\\WORK\\SUB\\C.TXT\n"
            "D:\\WORK\\TEMP <DIR>\n"
            "D:\\WORK\\X <DIR>\n"
            "D:\\WORK\\X\\SUB <DIR>\n"
            "D:\\WORK\\readme\n"
            "D:\\USERS\\amy <DIR>\n"
            "D:\\USERS\\amy\\DOCS <DIR>\n"
            "D:\\USERS\\amy\\OTHER <DIR>\n"
            "D:\\USERS\\bob <DIR>\n"
            "D:\\USERS\\bob\\DOCS <DIR>\n");
}

// The carriage return has to go together with the line end, or it would become part of the /OUT
// name and the list would not be found below.
TEST_F(KolpTest, ResponseFileWithBareSinceAndCrLfLines) {
  t_.mkdir("TMP");
  // Keeps the time of writing, so it is the one file that a bare /SINCE, meaning today, lets
  // through.
  t_.write("NEW/now.txt", "n");
  t_.write("TMP/_KOLP_.RES", "/BAT/NOHEAD/NOTRAIL\r\n/OUT=D:\\TMP\\_TEMP_.DAT\r\n/RECURSE\r\n/SINCE\r\n");
  ProgramResult r = kolp({"@D:\\TMP\\_KOLP_.RES", "D:\\NEW\\", "D:\\WORK\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Position 0 also shows that no header comes before the first entry.
  EXPECT_EQ(t_.read("TMP/_TEMP_.DAT").find("D:\\NEW\\now.txt\n"), 0u);
  EXPECT_EQ(t_.read("TMP/_TEMP_.DAT").find(".TXT\n"), std::string::npos);  // every WORK file is older
}

TEST_F(KolpTest, LogicalNamesAreExpandedInTheList) {
  // Not run through kolp(), which sets no variable but DOSDRIVES; this test needs TMP as well.
  testutil::ProgramOptions o;
  // As on the host: an absolute host path, seen in DOS form through the drive map.
  o.env["TMP"] = t_.at("WORK");
  o.env["DOSDRIVES"] = "D=" + t_.path();
  // Lies outside drive D, so the result cannot come from the current directory.
  o.cwd = "/";
  ProgramResult r = testutil::run_program(
      {testutil::bin_path("KOLP.EXE"), kBare, "tmp:\\...\\SUB\\*.TXT", "/EXCLUDE=TMP:\\X\\SUB\\*.*"}, o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The start and the exclusion both go through TMP and must meet in the same directory:
  // X\SUB\E.TXT is left out and SUB\C.TXT stays. The list shows the path behind the logical name,
  // not tmp: as typed.
  EXPECT_EQ(lines_of(r.out), std::vector<std::string>{"D:\\WORK\\SUB\\C.TXT"});
}

TEST_F(KolpTest, NothingMatchedWritesAnEmptyListAndExits2) {
  ProgramResult r = kolp({kBare, "/OUT=D:\\LIST.DAT", "/RECURSE", "D:\\WORK\\*.XYZ"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  // The list file must exist although it is empty, so that whoever reads it need not treat
  // "nothing matched" as a missing file.
  ASSERT_TRUE(t_.exists("LIST.DAT"));
  EXPECT_EQ(t_.read("LIST.DAT"), "");
  // Directories alone do not count as a match.
  r = kolp({kBare, "/SINCE=79-01-01", "/RECURSE", "D:\\WORK"});
  // The year 79 has to mean 2079 here: read as 1979 it would let every file of 2025 through and
  // give exit code 0. Directories are listed whatever their dates, which is why the output is not
  // empty.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.out.find("<DIR>"), std::string::npos);
}

// Checks the columns character by character, so a change of width or date form shows up here
// first.
TEST_F(KolpTest, ReadableListingHasHeaderColumnsAndTrailer) {
  ProgramResult r = kolp({"/SORT=(NAME)", "D:\\WORK\\SUB"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> l = lines_of(r.out);
  // The header, two entries and the trailer.
  ASSERT_EQ(l.size(), 4u) << r.out;
  EXPECT_EQ(l[0], "Listing of D:\\WORK\\SUB");
  EXPECT_EQ(l[1], "2025-06-12 00:00            14  D:\\WORK\\SUB\\C.TXT");
  // Seconds are cut off and not rounded: 23:59:59 is shown as 23:59.
  EXPECT_EQ(l[2], "2025-06-12 23:59            14  D:\\WORK\\SUB\\D.OBJ");
  // Each of the two files has 14 bytes, the length of its path in the tree.
  EXPECT_EQ(l[3], "2 file(s), 28 bytes, 0 dir(s)");
  // Each of the three bare options alone.
  r = kolp({"/NOHEAD", "D:\\WORK\\SUB\\C.TXT"});
  // A start may name a single file, which is then listed alone and counted in the trailer.
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"2025-06-12 00:00            14  D:\\WORK\\SUB\\C.TXT",
                                                        "1 file(s), 14 bytes, 0 dir(s)"}));
  r = kolp({"/NOTRAIL", "/BAT", "D:\\WORK\\SUB\\C.TXT"});
  // The header stays, as only /NOHEAD removes it, and it repeats the start as typed.
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"Listing of D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\SUB\\C.TXT"}));
  // Creating files below a directory sets its time to now, so it needs a fixed one before its line
  // can be compared.
  t_.set_mtime("WORK/X/SUB", local_time(2025, 6, 1));
  r = kolp({"/NOHEAD/NOTRAIL", "D:\\WORK\\X"});
  // Sorted as text, the lines follow their dates, so the directory of 1 June comes before the file
  // of 11 June.
  EXPECT_EQ(sorted(lines_of(r.out)), (std::vector<std::string>{"2025-06-01 12:00         <DIR>  D:\\WORK\\X\\SUB",
                                                                "2025-06-11 23:59            12  D:\\WORK\\X\\F.TXT"}))
      << r.out;
}

TEST_F(KolpTest, JapaneseAndUnconvertibleNames) {
  // The name lies on disk as UTF-8 and is expected in code page 932, which is why the expected
  // text goes through cp932_text.
  t_.write("J/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "j");  // 日本語.txt
  t_.write("J/caf\xE9.txt", "l");                               // Latin-1 byte, no UTF-8
  t_.write("J/emoji\xF0\x9F\x98\x80.txt", "e");                 // no cp932 form
  ProgramResult r = kolp({kBare, "D:\\J"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sorted(lines_of(r.out)),
            sorted({"D:\\J\\" + cp932_text("日本語.txt"), "D:\\J\\caf\xE9.txt", "D:\\J\\emoji\xF0\x9F\x98\x80.txt"}));
  // A Japanese pattern matches the converted name.
  r = kolp({kBare, "D:\\J\\" + cp932_text("日") + "*.*"});
  // The pattern is typed in code page 932 as well; the other two names do not begin with that
  // character and drop out.
  EXPECT_EQ(lines_of(r.out), std::vector<std::string>{"D:\\J\\" + cp932_text("日本語.txt")});
}

TEST_F(KolpTest, SymbolicLinks) {
  t_.write("L/real/file.txt", "data");
  // A link's target is taken from the directory that holds the link: this one reaches
  // L/real/file.txt, and ".." inside L/real leads back to L.
  ASSERT_EQ(::symlink("real/file.txt", t_.at("L/tofile").c_str()), 0);
  ASSERT_EQ(::symlink("..", t_.at("L/real/up").c_str()), 0);  // a loop
  ASSERT_EQ(::symlink("nowhere", t_.at("L/dangling").c_str()), 0);
  ProgramResult r = kolp({kBare, "/RECURSE", "D:\\L"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sorted(lines_of(r.out)), sorted({"D:\\L\\real <DIR>", "D:\\L\\real\\file.txt", "D:\\L\\real\\up <DIR>",
                                             "D:\\L\\tofile"}));
  EXPECT_NE(r.err.find("dangling"), std::string::npos);
  // The link to a file is listed with its target's size.
  r = kolp({"/NOHEAD/NOTRAIL", "D:\\L\\tofile"});
  EXPECT_NE(r.out.find("     4  D:\\L\\tofile"), std::string::npos) << r.out;
}

TEST_F(KolpTest, EntriesTheListCannotCarryAreErrorsAndTheRestIsListed) {
  std::string deep = "LONG";
  for (int i = 0; i < 5; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
  t_.write(deep + "/far.txt", "f");
  t_.write("BAD/a<DIR>b", "x");
  // One name with a single backslash in it. The host allows that, but in a DOS path it would read
  // as a directory and a file.
  t_.write("BAD/back\\slash.txt", "x");
  // Written out as it is, this name would take two lines of the list.
  t_.write("BAD/line\nbreak", "x");
  t_.write("BAD/blank ", "x");
  t_.write("BAD/good.txt", "x");
  t_.write("LONG/near.txt", "n");
  ProgramResult r = kolp({kBare, "/RECURSE", "D:\\BAD", "D:\\LONG\\*.TXT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(sorted(lines_of(r.out)), sorted({"D:\\BAD\\good.txt", "D:\\LONG\\near.txt"}));
  // For the name with a line break only the part before the break is looked for.
  for (const char* name : {"a<DIR>b", "back\\slash.txt", "blank ", "far.txt", "line"}) {
    EXPECT_NE(r.err.find(name), std::string::npos) << name << "\n" << r.err;
  }
}

TEST_F(KolpTest, ADirectoryPassedOverOnTheWayCannotHideFiles) {
  // The directory's name is a\b, one level and not two. It holds a SUB that the start's pattern
  // would otherwise reach.
  t_.write("BAD2/a\\b/SUB/f.txt", "x");
  t_.write("BAD2/ok/SUB/g.txt", "x");
  ProgramResult r = kolp({kBare, "D:\\BAD2\\...\\SUB"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(lines_of(r.out), std::vector<std::string>{"D:\\BAD2\\ok\\SUB\\g.txt"});
  EXPECT_NE(r.err.find("D:\\BAD2\\a\\b"), std::string::npos) << r.err;
}

TEST_F(KolpTest, UnreadableDirectoryIsReportedAfterTheRestIsListed) {
  t_.write("LOCK/open/a.txt", "a");
  t_.write("LOCK/shut/b.txt", "b");
  // Empty for an ordinary user; for root it holds the command that drops the privileges before
  // KOLP.EXE starts.
  std::vector<std::string> prefix;
  if (::geteuid() == 0) {
    // Root reads any directory; the child runs as nobody instead.
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    // Every directory on the way, the root of the tree included, has to be open to the other user,
    // or the run would fail before it gets to shut.
    for (const char* d : {"", "LOCK", "LOCK/open", "LOCK/shut"}) ::chmod(t_.at(d).c_str(), 0755);
  }
  ::chmod(t_.at("LOCK/shut").c_str(), 0);
  std::vector<std::string> args = prefix;
  // The unprivileged child may not reach a private checkout: run a copy.
  args.push_back(prefix.empty() ? testutil::bin_path("KOLP.EXE") : testutil::reachable_bin_path("KOLP.EXE"));
  for (const char* a : {kBare, "/RECURSE", "/SORT=NAME", "D:\\LOCK"}) args.push_back(a);
  testutil::ProgramOptions o;
  o.env["DOSDRIVES"] = "D=" + t_.path();
  // A directory that the unprivileged child can enter, unlike perhaps the current one.
  o.cwd = "/";
  // The mode is put back right after the run and before any check, so the tree can be removed even
  // if a check fails.
  ProgramResult r = testutil::run_program(args, o);
  ::chmod(t_.at("LOCK/shut").c_str(), 0755);
  // Without a KOLP message the lister itself most likely never started, for example because
  // setpriv could not switch users, and the run proves nothing.
  if (r.exit_code != 1 && r.err.find("KOLP") == std::string::npos) {
    GTEST_SKIP() << "could not run as an unprivileged user: " << r.err;
  }
  EXPECT_EQ(r.exit_code, 1);
  // The entry shut is still listed, because that takes only a readable parent; its file b.txt is
  // not.
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"D:\\LOCK\\open <DIR>", "D:\\LOCK\\open\\a.txt",
                                                        "D:\\LOCK\\shut <DIR>"}));
  EXPECT_NE(r.err.find("D:\\LOCK\\shut"), std::string::npos) << r.err;
}

TEST_F(KolpTest, BadCommandLinesAndStarts) {
  struct BadCase {
    std::vector<std::string> args;
    // A part of the expected message, enough to tell which check refused the command.
    const char* in_err;
  };
  // The year 95 has no 29 February, whichever century it is put in. Six sort keys are over the
  // limit and are refused rather than cut. The long start has 8 + 80 = 88 characters. A missing
  // directory is refused in an exclusion just as in a start, and an unknown option brings the
  // usage text.
  const std::vector<BadCase> cases = {
      {{"/FOO"}, "symbolic link"},  // usage text, which also tells about links
      {{"/SORT=(NAME,BOGUS)", "D:\\WORK"}, "%KOLP-"},
      {{"/SINCE=95-02-29", "D:\\WORK"}, "%KOLP-"},
      {{"/OUT", "D:\\WORK"}, "/OUT"},
      {{"/SORT=(NAME,EXT,TIME,SIZE,DIR,RNAME)", "D:\\WORK"}, "sort keys"},
      {{"D:\\WORK\\...\\*.TXT"}, "%KOLP-"},
      {{"D:\\NOSUCH\\*.TXT"}, "%KOLP-"},
      {{"NOVAR:\\X"}, "NOVAR"},
      {{"/EXCLUDE=D:\\NOSUCH\\*.OBJ", "D:\\WORK"}, "%KOLP-"},
      {{"@D:\\NO_SUCH.RES", "D:\\WORK"}, "NO_SUCH.RES"},
      {{"D:\\WORK\\" + std::string(80, 'x')}, "longer than 80"},
      {{"D:\\Q<DIR>"}, "<DIR>"},  // every line would read as a directory
      {{"@D:\\BIG.RES", "D:\\WORK"}, "TOOLONG"},
  };
  // The directory has to exist, so that the start is refused for its name and not because nothing
  // is there.
  t_.write("Q<DIR>/f.txt", "x");
  // The line has 12 + 600 = 612 characters before its line end, more than the command text may
  // hold.
  t_.write("BIG.RES", "/BAT/NOHEAD " + std::string(600, 'x') + "\n");
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ProgramResult r = kolp(c.args);
    // The code is the same whether the response file, the parser, an option value or a start is at
    // fault.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.in_err), std::string::npos) << r.err;
  }
}

TEST_F(KolpTest, HelpGoesToStandardOutput) {
  ProgramResult r = kolp({"/HELP"});
  // Asking for help is a success although nothing is listed.
  EXPECT_EQ(r.exit_code, 0);
  // Read from standard output, so the text can be piped; the same text goes to standard error
  // after a bad option.
  EXPECT_NE(r.out.find("/EXCLUDE"), std::string::npos);
}

// With no start given, kolp_run puts in "*.*", so the entries carry neither drive nor directory.
TEST_F(KolpTest, NoStartListsTheCurrentDirectory) {
  ProgramResult r = kolp({kBare, "/SORT=NAME"}, t_.at("WORK/SUB"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"C.TXT", "D.OBJ"}));
}

TEST_F(KolpTest, CommentLikeNamesInARelativeListStayPaths) {
  // Bare, this name would look like the "# left out: N" line that can end a list.
  t_.write("H/#notes", "n");
  t_.write("H/ lead", "l");
  ProgramResult r = kolp({kBare, "*"}, t_.at("H"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Both names get ".\" in front, which still means the current directory but keeps the '#' or the
  // blank from being the first character of the line.
  EXPECT_EQ(sorted(lines_of(r.out)), sorted({".\\#notes", ".\\ lead"}));
}

}  // namespace
