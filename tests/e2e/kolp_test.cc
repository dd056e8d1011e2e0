// KOLP.EXE run as a program on temporary trees mapped as drive D.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "platform/dosview/drives.h"
#include "tests/testutil/reachable_bin.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

using testutil::local_time;
using testutil::ProgramResult;

// Splits on '\n' only, so a '\r' stays in its line. "a\nb\n" and "a\nb" both give two entries, as
// a final newline adds no empty one. Tests that care about the last newline compare the whole text
// instead.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    // With no newline left, nl is the text's size, so start ends up one past it and the loop
    // stops.
    start = nl + 1;
  }
  return out;
}

// Takes its argument by value, so the caller's vector keeps its order. The order is by byte,
// "WORK\X" before "WORK\readme", which does no harm because both sides of a comparison go through
// here.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Three options joined in one argument. With them the output is entries only, one path to a line
// with " <DIR>" after a directory, so lines_of(r.out) can be compared directly with a list of
// paths.
const char* const kBare = "/BAT/NOHEAD/NOTRAIL";

// Each test gets a tree of its own, filled by SetUp and seen by the program as drive D. Tests may
// add files, but many expected lists name every entry of WORK or USERS, so a file added here
// changes those lists.
class KolpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // local_time without an hour means noon, as the "2025-06-01 12:00" line in the readable
    // listing test shows. Files not dated again below keep this time.
    const int64_t base = local_time(2025, 6, 1);
    for (const char* f : {"WORK/A.TXT", "WORK/B.DAT", "WORK/readme", "WORK/SUB/C.TXT", "WORK/SUB/D.OBJ",
                          "WORK/X/SUB/E.TXT", "WORK/X/F.TXT", "WORK/TEMP/G.TXT", "USERS/bob/DOCS/H.TXT",
                          "USERS/amy/DOCS/I.TXT", "USERS/amy/OTHER/J.TXT"}) {
      // A file's size is the length of its own path: WORK/SUB/C.TXT holds 14 bytes and
      // WORK/X/F.TXT holds 12. The size columns and the 28-byte total in the readable listing rest
      // on this.
      t_.write(f, std::string(std::strlen(f), 'x'));
      t_.set_mtime(f, base);
    }
    // Only files get fixed times. The directories keep the time at which the test made them, so an
    // order by time that includes directories is not compared line by line.
    t_.set_mtime("WORK/A.TXT", local_time(2025, 6, 10));
    t_.set_mtime("WORK/readme", local_time(2025, 6, 15));
    t_.set_mtime("WORK/SUB/C.TXT", local_time(2025, 6, 12, 0, 0, 0));     // first second of the day
    t_.set_mtime("WORK/SUB/D.OBJ", local_time(2025, 6, 12, 23, 59, 59));  // last second of the day
    // One second before June 12 begins, so /SINCE=25-06-12 must drop this file while it keeps
    // SUB/C.TXT, which is one second younger.
    t_.set_mtime("WORK/X/F.TXT", local_time(2025, 6, 11, 23, 59, 59));
    // The first second after June 12 ends, so /BEFORE=25-06-12 must drop it.
    t_.set_mtime("WORK/X/SUB/E.TXT", local_time(2025, 6, 13, 0, 0, 0));
  }

  // Runs the program with only DOSDRIVES set in the options. An empty cwd means the tree's root,
  // which is also the root of drive D, so a relative start such as WORK\SUB\*.TXT resolves there.
  // Tests that need more variables or another user build their own ProgramOptions.
  ProgramResult kolp(std::vector<std::string> args, const std::string& cwd = "") {
    args.insert(args.begin(), testutil::bin_path("KOLP.EXE"));
    testutil::ProgramOptions o;
    o.env["DOSDRIVES"] = "D=" + t_.path();
    o.cwd = cwd.empty() ? t_.path() : cwd;
    return testutil::run_program(args, o);
  }

  testutil::TempTree t_;
};

// One command line and the list it must give. An empty expected list means that the run must fail
// with a nonzero code; what it printed is then not looked at.
struct ListCase {
  std::vector<std::string> args;       // after the bare-list options
  std::vector<std::string> expected;   // list lines
  // The unordered comparison sorts both vectors and keeps duplicates, so an entry printed twice
  // still fails.
  bool ordered;                        // else compared as a set
};

TEST_F(KolpTest, OptionsAndStartsTable) {
  // In the ordered rows DIR puts directories before files even when it is named after NAME, and
  // RDIR puts them last. For the dates, /SINCE=25-06-12 with *.TXT keeps C.TXT (June 12, 00:00:00)
  // and E.TXT (June 13) but drops F.TXT (June 11, 23:59:59). /BEFORE=25-06-12 keeps C.TXT and
  // F.TXT and drops E.TXT, so the named day itself belongs to both ranges.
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
    // The rows have no names, so the whole command line is put into the trace to tell which one
    // failed.
    for (const std::string& a : args) label += a + " ";
    SCOPED_TRACE(label);
    ProgramResult r = kolp(args);
    std::vector<std::string> got = lines_of(r.out);
    // Refused starts end here. Without the continue, the checks for exit code 0 and an empty error
    // output would fail for them.
    if (c.expected.empty()) {
      EXPECT_NE(r.exit_code, 0);
      continue;
    }
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // A complete run must also be silent: a stray warning fails the row even when the list is
    // right.
    EXPECT_EQ(r.err, "");
    if (c.ordered) {
      EXPECT_EQ(got, c.expected);
    } else {
      EXPECT_EQ(sorted(got), sorted(c.expected));
    }
  }
}

TEST_F(KolpTest, RelativeDates) {
  t_.write("NEW/today.txt", "t");
  t_.write("NEW/yesterday.txt", "y");
  t_.write("NEW/old.txt", "o");
  std::time_t now = std::time(nullptr);
  std::tm tm_now;
  localtime_r(&now, &tm_now);
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. Noon is used because a
  // step of 24 hours back from it lands in the previous calendar day even when the clocks change
  // by an hour in between.
  int64_t noon = local_time(tm_now.tm_year + 1900, tm_now.tm_mon + 1, tm_now.tm_mday, 12);
  t_.set_mtime("NEW/today.txt", noon);
  t_.set_mtime("NEW/yesterday.txt", noon - 24 * 3600);
  t_.set_mtime("NEW/old.txt", noon - 10 * 24 * 3600);
  // Here an empty expected list is no error in the command: the dates are valid but no file fits,
  // which gives exit code 2 and not 1.
  struct DateCase {
    std::vector<std::string> options;
    std::vector<std::string> expected;
  };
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
    // args[0] is the same for each row, so the first date option serves as the label.
    SCOPED_TRACE(args[1]);
    ProgramResult r = kolp(args);
    EXPECT_EQ(r.exit_code, c.expected.empty() ? 2 : 0) << r.err;
    EXPECT_EQ(sorted(lines_of(r.out)), sorted(c.expected));
  }
}

// The options come from the response file and the two starts from the command line. Of the files,
// A.TXT, B.DAT and F.TXT are older than June 12, as are G.TXT and those under USERS; D.OBJ falls
// to the *.OBJ exclusion and E.TXT to the path. That leaves C.TXT and readme, while directory
// lines stay even where no file below them is listed.
TEST_F(KolpTest, ResponseFileExactlyAsTheDriverWritesIt) {
  t_.mkdir("TMP");
  t_.write("TMP/_KOLP_.RES",
           "/BAT/NOHEAD/NOTRAIL\n/OUT=D:\\TMP\\_TEMP_.DAT\n/RECURSE\n/SORT=(NAME,DIR)\n/SINCE=25-06-12\n"
           "/BEFORE=25-12-31\n/EXCLUDE=(*.OBJ,D:\\WORK\\X\\SUB)\n");
  ProgramResult r = kolp({"@D:\\TMP\\_KOLP_.RES", "D:\\WORK\\...\\", "D:\\USERS\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The whole text is compared, so the order of the starts, the order within each and the newline
  // after the last entry all count.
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

// A '\r' left on a line would become part of its option: the /OUT name would then no longer be
// _TEMP_.DAT, and the bare /SINCE would carry a value. The check on the file's contents catches
// both.
TEST_F(KolpTest, ResponseFileWithBareSinceAndCrLfLines) {
  t_.mkdir("TMP");
  t_.write("NEW/now.txt", "n");
  t_.write("TMP/_KOLP_.RES", "/BAT/NOHEAD/NOTRAIL\r\n/OUT=D:\\TMP\\_TEMP_.DAT\r\n/RECURSE\r\n/SINCE\r\n");
  ProgramResult r = kolp({"@D:\\TMP\\_KOLP_.RES", "D:\\NEW\\", "D:\\WORK\\"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Position 0 means that the first line is now.txt, which was written moments ago and so passes
  // the bare /SINCE. NEW is the first start given.
  EXPECT_EQ(t_.read("TMP/_TEMP_.DAT").find("D:\\NEW\\now.txt\n"), 0u);
  // The search is case-sensitive, so the ".txt" of now.txt does not count as a hit.
  EXPECT_EQ(t_.read("TMP/_TEMP_.DAT").find(".TXT\n"), std::string::npos);  // every WORK file is older
}

// The lower-case "tmp:" must find the variable TMP. The start becomes D:\WORK\...\SUB\*.TXT, which
// fits SUB\C.TXT and X\SUB\E.TXT; the exclusion, expanded in the same way, removes the second. The
// current directory is "/", so the result owes nothing to a directory inside the tree.
TEST_F(KolpTest, LogicalNamesAreExpandedInTheList) {
  testutil::ProgramOptions o;
  // As on the host: an absolute host path, seen in DOS form through the drive map.
  o.env["TMP"] = t_.at("WORK");
  o.env["DOSDRIVES"] = "D=" + t_.path();
  o.cwd = "/";
  ProgramResult r = testutil::run_program(
      {testutil::bin_path("KOLP.EXE"), kBare, "tmp:\\...\\SUB\\*.TXT", "/EXCLUDE=TMP:\\X\\SUB\\*.*"}, o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), std::vector<std::string>{"D:\\WORK\\SUB\\C.TXT"});
}

// Exit code 2 still leaves a list file behind, empty, so a caller that opens it after the run
// finds it.
TEST_F(KolpTest, NothingMatchedWritesAnEmptyListAndExits2) {
  ProgramResult r = kolp({kBare, "/OUT=D:\\LIST.DAT", "/RECURSE", "D:\\WORK\\*.XYZ"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  ASSERT_TRUE(t_.exists("LIST.DAT"));
  EXPECT_EQ(t_.read("LIST.DAT"), "");
  // Directories alone do not count as a match.
  r = kolp({kBare, "/SINCE=79-01-01", "/RECURSE", "D:\\WORK"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.out.find("<DIR>"), std::string::npos);
}

// Runs without the bare options. The two files hold 14 bytes each, the length of their paths,
// which gives the 28 in the trailer. Times are cut to the minute and not rounded: 23:59:59 shows
// as 23:59.
TEST_F(KolpTest, ReadableListingHasHeaderColumnsAndTrailer) {
  ProgramResult r = kolp({"/SORT=(NAME)", "D:\\WORK\\SUB"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> l = lines_of(r.out);
  ASSERT_EQ(l.size(), 4u) << r.out;
  EXPECT_EQ(l[0], "Listing of D:\\WORK\\SUB");
  EXPECT_EQ(l[1], "2025-06-12 00:00            14  D:\\WORK\\SUB\\C.TXT");
  EXPECT_EQ(l[2], "2025-06-12 23:59            14  D:\\WORK\\SUB\\D.OBJ");
  EXPECT_EQ(l[3], "2 file(s), 28 bytes, 0 dir(s)");
  // Each of the three bare options alone.
  r = kolp({"/NOHEAD", "D:\\WORK\\SUB\\C.TXT"});
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"2025-06-12 00:00            14  D:\\WORK\\SUB\\C.TXT",
                                                        "1 file(s), 14 bytes, 0 dir(s)"}));
  // /NOTRAIL removes the totals and /BAT the date and size columns, while the header stays because
  // /NOHEAD is not given.
  r = kolp({"/NOTRAIL", "/BAT", "D:\\WORK\\SUB\\C.TXT"});
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"Listing of D:\\WORK\\SUB\\C.TXT", "D:\\WORK\\SUB\\C.TXT"}));
  // The directory's own time would otherwise be the moment SetUp made it, and its line could not
  // be written down in advance. Nothing may be created in it between this call and the run, as
  // that would change the time again.
  t_.set_mtime("WORK/X/SUB", local_time(2025, 6, 1));
  r = kolp({"/NOHEAD/NOTRAIL", "D:\\WORK\\X"});
  EXPECT_EQ(sorted(lines_of(r.out)), (std::vector<std::string>{"2025-06-01 12:00         <DIR>  D:\\WORK\\X\\SUB",
                                                                "2025-06-11 23:59            12  D:\\WORK\\X\\F.TXT"}))
      << r.out;
}

// A byte that is not valid UTF-8 appears as its hex value, {E9}, and a character without a cp932
// form as its code point, {U1F600}. Names that convert are written in cp932, so the expected text
// goes through cp932_text.
TEST_F(KolpTest, JapaneseAndUnconvertibleNames) {
  t_.write("J/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "j");  // 日本語.txt
  t_.write("J/caf\xE9.txt", "l");                               // Latin-1 byte, no UTF-8
  t_.write("J/emoji\xF0\x9F\x98\x80.txt", "e");                 // no cp932 form
  ProgramResult r = kolp({kBare, "D:\\J"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sorted(lines_of(r.out)),
            sorted({"D:\\J\\" + cp932_text("日本語.txt"), "D:\\J\\caf{E9}.txt", "D:\\J\\emoji{U1F600}.txt"}));
  // A Japanese pattern matches the converted name.
  r = kolp({kBare, "D:\\J\\" + cp932_text("日") + "*.*"});
  EXPECT_EQ(lines_of(r.out), std::vector<std::string>{"D:\\J\\" + cp932_text("日本語.txt")});
}

TEST_F(KolpTest, SymbolicLinksAreEntriesOfTheirOwnNeverEntered) {
  t_.write("L/real/file.txt", "data");
  // A link's target is resolved from the link's own directory, so this names L/real/file.txt, and
  // ".." below names L itself.
  ASSERT_EQ(::symlink("real/file.txt", t_.at("L/tofile").c_str()), 0);
  ASSERT_EQ(::symlink("..", t_.at("L/real/up").c_str()), 0);  // a loop
  ASSERT_EQ(::symlink("nowhere", t_.at("L/dangling").c_str()), 0);
  ProgramResult r = kolp({kBare, "/RECURSE", "D:\\L"});
  EXPECT_EQ(r.exit_code, 0) << r.err;  // a dangling link is no loss
  EXPECT_EQ(sorted(lines_of(r.out)), sorted({"D:\\L\\dangling", "D:\\L\\real <DIR>", "D:\\L\\real\\file.txt",
                                             "D:\\L\\real\\up", "D:\\L\\tofile"}));
  EXPECT_EQ(r.err, "");
  // A link's line gives the link's own size, never its target's.
  r = kolp({"/NOHEAD/NOTRAIL", "D:\\L\\tofile"});
  // The text "real/file.txt" is 13 characters long, which is the link's size; the file it points
  // to holds only the 4 bytes of "data".
  EXPECT_NE(r.out.find("    13  D:\\L\\tofile"), std::string::npos) << r.out;
  // A start folder that is itself a link is followed: the user named it.
  ASSERT_EQ(::symlink("L/real", t_.at("START").c_str()), 0);
  r = kolp({kBare, "/RECURSE", "D:\\START"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Following the start does not extend to what lies inside it: "up" is still one entry and is not
  // entered.
  EXPECT_EQ(sorted(lines_of(r.out)), sorted({"D:\\START\\file.txt", "D:\\START\\up"}));
}

// Three kinds of special file with three outcomes. The pipe is an ordinary entry; the socket is
// missing from the list with one warning and exit code 0; the device is missing too, but counts as
// a loss and gives exit code 3.
TEST_F(KolpTest, AFifoIsListedASocketWarnedOnceADeviceNamedAndLeftOut) {
  t_.write("S/a.txt", "a");
  ASSERT_EQ(::mkfifo(t_.at("S/pipe").c_str(), 0640), 0);
  const std::string sock = t_.at("S/sock");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must fit into sun_path together with its terminating zero, which the copy below
  // includes through size() + 1. A very long temporary directory would fail here and not bind a
  // shortened name.
  ASSERT_LT(sock.size(), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  // bind is what creates the socket file. It stays on disk after the descriptor is closed, so the
  // program finds it with nobody listening.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  ProgramResult r = kolp({kBare, "/RECURSE", "D:\\S"});
  EXPECT_EQ(r.exit_code, 0) << r.err;  // a socket holds nothing to lose
  EXPECT_EQ(sorted(lines_of(r.out)), sorted({"D:\\S\\a.txt", "D:\\S\\pipe"}));
  EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find("-W-SOCKET"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("D:\\S\\sock"), std::string::npos) << r.err;
  // The pipe and socket checks have already run at this point; only the device part is skipped for
  // other users.
  if (::geteuid() != 0) GTEST_SKIP() << "a device file can be made by root only";
  ASSERT_EQ(::mknod(t_.at("S/null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  r = kolp({kBare, "/RECURSE", "D:\\S"});
  EXPECT_EQ(r.exit_code, 3) << r.err;  // named and left out
  EXPECT_EQ(sorted(lines_of(r.out)), sorted({"D:\\S\\a.txt", "D:\\S\\pipe"}));
  EXPECT_NE(r.err.find("a device file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("D:\\S\\null"), std::string::npos) << r.err;
}

TEST_F(KolpTest, AFolderWhoseLineIsTooLongIsNamedAndItsFilesStillListed) {
  // "D:\EDGE\" + name: 251 characters, 257 with " <DIR>"; a short file fits.
  std::string name(243, 'f');
  t_.write("EDGE/" + name + "/a.c", "c");
  ProgramResult r = kolp({kBare, "/RECURSE", "D:\\EDGE"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"D:\\EDGE\\" + name + "\\a.c"}));
  EXPECT_NE(r.err.find("folder not listed"), std::string::npos) << r.err;
}

// In DOS form the deep path is 7 characters for D:\LONG, five times 51 for the folders and 8 for
// \far.txt, 270 in all. The pattern *.TXT lists no directories, so far.txt is the only entry left
// out.
TEST_F(KolpTest, OnlyAPathTooLongIsLeftOutAndTheListSaysSo) {
  std::string deep = "LONG";
  for (int i = 0; i < 5; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
  t_.write(deep + "/far.txt", "f");
  // Unchanged, this file would read as a directory entry, and the name with a newline below would
  // take two lines. Each such character is replaced by its hex code in braces, '<' by {3C} and the
  // newline by {0A}, so that one entry stays one line.
  t_.write("BAD/a<DIR>b", "x");
  t_.write("BAD/back\\slash.txt", "x");
  t_.write("BAD/line\nbreak", "x");
  t_.write("BAD/blank ", "x");
  t_.write("BAD/good.txt", "x");
  t_.write("LONG/near.txt", "n");
  ProgramResult r = kolp({kBare, "/RECURSE", "D:\\BAD", "D:\\LONG\\*.TXT"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  // Odd names have stand-ins; only the path over 255 characters is left out.
  // A bare list holds entries only: the exit code says some were left out.
  std::vector<std::string> lines = lines_of(r.out);
  EXPECT_EQ(sorted(lines), sorted({"D:\\BAD\\a{3C}DIR{3E}b", "D:\\BAD\\back{5C}slash.txt", "D:\\BAD\\line{0A}break",
                                   "D:\\BAD\\blank{20}", "D:\\BAD\\good.txt", "D:\\LONG\\near.txt"}));
  EXPECT_NE(r.err.find("far.txt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("longer than 255"), std::string::npos) << r.err;
  // The readable format says so at the end of its trailer.
  r = kolp({"/RECURSE", "D:\\LONG\\*.TXT"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  lines = lines_of(r.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "# left out: 1");
  EXPECT_NE(lines[lines.size() - 2].find("1 file(s)"), std::string::npos) << r.out;
}

// The folder a\b is only passed through on the way to SUB, yet its backslash would read as a
// separator. It must still be searched, and it shows in the path as a{5C}b.
TEST_F(KolpTest, ADirectoryPassedOverOnTheWayCannotHideFiles) {
  t_.write("BAD2/a\\b/SUB/f.txt", "x");
  t_.write("BAD2/ok/SUB/g.txt", "x");
  ProgramResult r = kolp({kBare, "D:\\BAD2\\...\\SUB"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sorted(lines_of(r.out)), sorted({"D:\\BAD2\\a{5C}b\\SUB\\f.txt", "D:\\BAD2\\ok\\SUB\\g.txt"}));
}

TEST_F(KolpTest, UnreadableDirectoryIsReportedAfterTheRestIsListed) {
  t_.write("LOCK/open/a.txt", "a");
  t_.write("LOCK/shut/b.txt", "b");
  std::vector<std::string> prefix;
  if (::geteuid() == 0) {
    // Root reads any directory; the child runs as nobody instead.
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    // Every level from the tree's root down must be open to others, or the child running as nobody
    // could not reach LOCK at all.
    for (const char* d : {"", "LOCK", "LOCK/open", "LOCK/shut"}) ::chmod(t_.at(d).c_str(), 0755);
  }
  std::string deep = "LONG";
  for (int i = 0; i < 5; ++i) {
    // The folders are made one level at a time so that each can be opened to others. Otherwise
    // far.txt would be missing because of a closed folder and not because of its length.
    deep += "/" + std::string(50, static_cast<char>('a' + i));
    t_.mkdir(deep);
    ::chmod(t_.at(deep).c_str(), 0755);
  }
  ::chmod(t_.at("LONG").c_str(), 0755);
  t_.write(deep + "/far.txt", "f");
  ::chmod(t_.at(deep + "/far.txt").c_str(), 0644);
  ::chmod(t_.at("LOCK/shut").c_str(), 0);
  std::vector<std::string> args = prefix;
  // The unprivileged child may not reach a private checkout: run a copy.
  args.push_back(prefix.empty() ? testutil::bin_path("KOLP.EXE") : testutil::reachable_bin_path("KOLP.EXE"));
  for (const char* a : {kBare, "/RECURSE", "/SORT=NAME", "D:\\LOCK", "D:\\LONG\\*.TXT"}) args.push_back(a);
  testutil::ProgramOptions o;
  o.env["DOSDRIVES"] = "D=" + t_.path();
  // A directory that any user can enter, as the child may run under another account.
  o.cwd = "/";
  // The mode of LOCK/shut is restored directly after the run, ahead of the checks that can leave
  // the test early. An ordinary user could not remove a closed folder that still holds a file.
  ProgramResult r = testutil::run_program(args, o);
  ::chmod(t_.at("LOCK/shut").c_str(), 0755);
  // An exit code other than 3 with no mention of KOLP in the error output means that setpriv
  // itself gave up, so there is nothing to judge.
  if (r.exit_code != 3 && r.err.find("KOLP") == std::string::npos) {
    GTEST_SKIP() << "could not run as an unprivileged user: " << r.err;
  }
  EXPECT_EQ(r.exit_code, 3);
  // The folder "shut" still has its line, because its name is read from LOCK; only its contents
  // are lost. Both losses of the run, this one and the long path, must be named in the error
  // output.
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"D:\\LOCK\\open <DIR>", "D:\\LOCK\\open\\a.txt",
                                                        "D:\\LOCK\\shut <DIR>"}));
  EXPECT_NE(r.err.find("D:\\LOCK\\shut"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("far.txt"), std::string::npos) << r.err;
}

// All of these must end with exit code 1, which keeps a refused command apart from 2 for nothing
// matched and 3 for an incomplete list. in_err is a piece of text that the error output must
// contain.
TEST_F(KolpTest, BadCommandLinesAndStarts) {
  struct BadCase {
    std::vector<std::string> args;
    const char* in_err;
  };
  // February 29 exists in neither 1995 nor 2095, so that date is refused whichever century is
  // chosen. The start with 80 times 'x' is 88 characters long with its "D:\WORK\" in front.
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
  // The folder does exist, so the refusal comes from its name and not from a missing start.
  t_.write("Q<DIR>/f.txt", "x");
  // One line of 612 characters, 12 of them valid options, so that the length is what is wrong with
  // it.
  t_.write("BIG.RES", "/BAT/NOHEAD " + std::string(600, 'x') + "\n");
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ProgramResult r = kolp(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.in_err), std::string::npos) << r.err;
  }
}

// Asked for, the help is a success on standard output; the usage text after an unknown option goes
// to the error output with exit code 1.
TEST_F(KolpTest, HelpGoesToStandardOutput) {
  ProgramResult r = kolp({"/HELP"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("/EXCLUDE"), std::string::npos);
  EXPECT_NE(r.out.find("3 partial"), std::string::npos);
  EXPECT_NE(r.out.find("a bare list holds entries only"), std::string::npos);
}

// Without a start the entries are plain names with no drive or directory before them.
TEST_F(KolpTest, NoStartListsTheCurrentDirectory) {
  ProgramResult r = kolp({kBare, "/SORT=NAME"}, t_.at("WORK/SUB"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"C.TXT", "D.OBJ"}));
}

// A name at the beginning of a line that starts with '#' or a blank gets ".\" in front; C.TXT in
// the test above gets none. This keeps such an entry distinct from lines like "# left out: 1".
TEST_F(KolpTest, CommentLikeNamesInARelativeListStayPaths) {
  t_.write("H/#notes", "n");
  t_.write("H/ lead", "l");
  ProgramResult r = kolp({kBare, "*"}, t_.at("H"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sorted(lines_of(r.out)), sorted({".\\#notes", ".\\ lead"}));
}

// Host names that code page 932 cannot write as they are, and names that
// meet once case or stand-ins are taken into account.
const std::vector<std::string>& odd_names() {
  // Built at the first call and handed out by reference, so its size can serve as the expected
  // count. Several entries depend on each other: "a:b" would turn into the literal "a{3A}b", and
  // "upper.txt" meets "UPPER.TXT" once case is ignored, with "Upper~2.txt" already taken.
  static const std::vector<std::string> names = {
      "smile\xF0\x9F\x98\x80.txt",  // emoji
      "caf\xC3\xA9.txt",            // é in UTF-8
      "caf\xE9.txt",                // é as a Latin-1 byte, no UTF-8
      "\xFF",
      "back\\slash",
      "a:b",
      "a{3A}b",                     // what a:b would stand for
      "tab\there",
      "ctl\x01\x7F",
      "UPPER.TXT",
      "upper.txt",
      "Upper~2.txt",                // what upper.txt would take first
      "\xE8\xA1\xA8\xE7\xA4\xBA.txt",  // 表示.txt: second byte 0x5C
      "\xE3\x83\x9D.txt",              // ポ.txt: second byte 0x7C
  };
  return names;
}

// Raises ASCII letters in cp932 text to upper case. The second byte of a double-byte character can
// have the value of a letter and must be passed over: the pair 83 61 would become 83 41, another
// character.
std::string fold_ascii(const std::string& dos) {
  std::string out = dos;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    // Lead bytes are 81 to 9F and E0 to FC. The extra step skips the second byte; for a lead byte
    // at the very end it only moves past the text and ends the loop.
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ++i;
    else if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Each odd name is used once as a file and once as a folder. The listed forms must survive a trip
// through UTF-8, stay distinct when case is ignored, and lead back through dos_to_host to exactly
// the host names they came from.
TEST_F(KolpTest, EveryHostNameHasAStandInThatLeadsBackToIt) {
  for (const std::string& n : odd_names()) {
    t_.write("N/files/" + n, n);
    t_.write("N/dirs/" + n + "/in.txt", n);
  }
  ProgramResult r = kolp({kBare, "/RECURSE", "D:\\N"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The program had its drive map from the environment. This sets the same one in the test
  // process, which dos_to_host needs below.
  testutil::map_drives("D=" + t_.path(), t_.path());
  for (const char* kind : {"files", "dirs"}) {
    SCOPED_TRACE(kind);
    const std::string prefix = std::string("D:\\N\\") + kind + "\\";
    const bool dirs = std::string(kind) == "dirs";
    std::vector<std::string> forms;
    for (const std::string& line : lines_of(r.out)) {
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      std::string rest = line.substr(prefix.size());
      if (dirs) {
        // For folders only the lines of the in.txt files count, and cutting off the 7 characters
        // of "\in.txt" leaves the folder's form. The " <DIR>" lines are passed over, so each
        // folder is collected once.
        if (rest.size() < 7 || rest.compare(rest.size() - 7, 7, "\\in.txt") != 0) continue;
        rest.resize(rest.size() - 7);
      }
      forms.push_back(rest);
    }
    // An assertion and not an expectation, because the counts further down are worked out from
    // forms.size().
    ASSERT_EQ(forms.size(), odd_names().size()) << r.out;
    std::vector<std::string> folded;
    std::vector<std::string> found;
    for (const std::string& f : forms) {
      SCOPED_TRACE(f);
      std::string utf8, back;
      ASSERT_TRUE(cp932_to_utf8(f, &utf8));
      ASSERT_TRUE(utf8_to_cp932(utf8, &back));
      EXPECT_EQ(back, f);
      folded.push_back(fold_ascii(f));
      std::string host;
      ASSERT_TRUE(dos_to_host(prefix + f, &host));
      found.push_back(host);
    }
    EXPECT_EQ(std::set<std::string>(folded.begin(), folded.end()).size(), forms.size());
    std::vector<std::string> expected;
    for (const std::string& n : odd_names()) expected.push_back(t_.at(std::string("N/") + kind + "/" + n));
    EXPECT_EQ(sorted(found), sorted(expected));
    // Names that convert keep their characters, also double-byte ones
    // whose second byte is '\' or '|'.
    for (const char* kept : {"a{3A}b", "UPPER.TXT", "Upper~2.txt", "\xE8\xA1\xA8\xE7\xA4\xBA.txt",
                             "\xE3\x83\x9D.txt"}) {
      std::string dos;
      ASSERT_TRUE(utf8_to_cp932(kept, &dos));
      EXPECT_NE(std::find(forms.begin(), forms.end(), dos), forms.end()) << kept;
    }
    // An exclusion written against a stand-in leaves out that entry only.
    for (const std::string& f : forms) {
      SCOPED_TRACE("excluding " + f);
      ProgramResult x = kolp({kBare, "/RECURSE", "/EXCLUDE=" + f, prefix});
      ASSERT_EQ(x.exit_code, 0) << x.err;
      std::vector<std::string> lines = lines_of(x.out);
      EXPECT_EQ(std::count(lines.begin(), lines.end(), prefix + f), 0) << x.out;
      // With the 14 names, the files give 14 - 1 = 13 lines. A folder has two lines, its own and
      // that of in.txt, so leaving one out gives 28 - 2 = 26. Fewer would mean that the exclusion
      // also hit another name.
      EXPECT_EQ(lines.size(), dirs ? 2 * forms.size() - 2 : forms.size() - 1) << x.out;
    }
  }
  // A pattern over a stand-in's visible code matches it.
  r = kolp({kBare, "/EXCLUDE=*{U1F600}*", "D:\\N\\files"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("smile"), std::string::npos) << r.out;
  EXPECT_EQ(lines_of(r.out).size(), odd_names().size() - 1) << r.out;
}

// Root's own link and the other user's link must be treated alike, so both appear and neither adds
// anything of its target.
TEST_F(KolpTest, AsRootALinkAnotherUserMadeIsListedAsTheLinkItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const uid_t other = 65534;
  t_.write("R/root.txt", "r");
  t_.write("R/theirs.txt", "t");
  ASSERT_EQ(::chown(t_.at("R/theirs.txt").c_str(), other, other), 0);
  ASSERT_EQ(::symlink("root.txt", t_.at("R/mine").c_str()), 0);
  ASSERT_EQ(::symlink("root.txt", t_.at("R/planted").c_str()), 0);
  // lchown changes the owner of the link itself; chown would follow it and give root.txt away.
  ASSERT_EQ(::lchown(t_.at("R/planted").c_str(), other, other), 0);
  // Never followed, a link cannot bring a file into the list; it is one
  // entry of its own whoever made it.
  ProgramResult r = kolp({kBare, "D:\\R"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sorted(lines_of(r.out)),
            sorted({"D:\\R\\mine", "D:\\R\\planted", "D:\\R\\root.txt", "D:\\R\\theirs.txt"}));
  r = kolp({kBare, "/EXCLUDE=planted", "D:\\R"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).size(), 3u) << r.out;
}

// Whether a swap falls into the critical moment of a run is a matter of timing, so the run is
// repeated. A larger number raises the chance of meeting it and lengthens the test.
constexpr int kFlipRuns = 40;

// Root lists a tree in which another user keeps exchanging a folder with a
// link to a folder they may not read: nothing behind the link is listed,
// and the list file is never another user's.
TEST_F(KolpTest, AFolderFlippedToALinkIsNeverDescended) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, so that an unprivileged user does the swapping";
  struct passwd* pw = getpwnam("nobody");
  if (!pw) GTEST_SKIP() << "no user nobody on this host";
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  chmod(t_.path().c_str(), 0755);
  t_.write("SECRET/SHADOW.TXT", "secret");
  // Only root can look into this folder. The program runs as root here, so the file's permissions
  // would not keep SHADOW.TXT out of the list.
  chmod(t_.at("SECRET").c_str(), 0700);
  t_.write("U/D/PUBLIC.TXT", "public");
  symlink(t_.at("SECRET").c_str(), t_.at("U/ALT").c_str());
  // The user must own U to rename entries in it. lchown is needed for U/ALT, since chown would
  // hand over the SECRET folder behind the link.
  for (const char* p : {"U", "U/D", "U/D/PUBLIC.TXT", "U/ALT"}) ASSERT_EQ(lchown(t_.at(p).c_str(), uid, gid), 0);
  pid_t flipper = fork();
  ASSERT_GE(flipper, 0);
  if (flipper == 0) {
    // The group has to go first, because after setuid the process may no longer change it. _exit
    // leaves without running the test program's exit handlers in the child.
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
    const std::string a = t_.at("U/D"), b = t_.at("U/ALT");
    // The exchange is one atomic step, so both names exist at each moment and only what they stand
    // for changes. The loop has no end of its own; the parent kills the child.
    for (;;) syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 2 /* RENAME_EXCHANGE */);
  }
  // Counts the runs that entered the real folder. Without one, the check for SHADOW would also
  // pass for a program that never descended at all.
  int saw_public = 0;
  for (int i = 0; i < kFlipRuns; ++i) {
    ProgramResult r = kolp({kBare, "/RECURSE", "D:\\U"});
    EXPECT_EQ(r.out.find("SHADOW"), std::string::npos) << r.out;
    if (r.out.find("PUBLIC.TXT") != std::string::npos) ++saw_public;
  }
  kill(flipper, SIGKILL);
  // Waits until the child is really gone, so that nothing changes the tree during the checks below
  // and no zombie process remains.
  waitpid(flipper, nullptr, 0);
  EXPECT_GT(saw_public, 0);

  // A list file planted by that user is left as it is, and the run fails.
  t_.write("OUT.LST", "planted");
  // The content is written first and the owner changed afterwards, so that the program meets a
  // list file belonging to somebody else.
  ASSERT_EQ(chown(t_.at("OUT.LST").c_str(), uid, gid), 0);
  ProgramResult r = kolp({kBare, "/OUT=D:\\OUT.LST", "D:\\WORK"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("belongs to another user"), std::string::npos) << r.err;
  EXPECT_EQ(t_.read("OUT.LST"), "planted");
  // The user's own list file is written over, in place.
  ASSERT_EQ(chown(t_.at("OUT.LST").c_str(), 0, 0), 0);
  r = kolp({kBare, "/OUT=D:\\OUT.LST", "D:\\WORK\\A.TXT"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The whole content is compared, so nothing of the earlier "planted" may remain.
  EXPECT_EQ(t_.read("OUT.LST"), "D:\\WORK\\A.TXT\n");
}

}  // namespace
