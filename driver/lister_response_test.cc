/*
 * Checks the lines of the lister's response file for various settings, the order of the lister
 * names, and that a failed write leaves no file behind. The table test works on strings alone. The
 * write test uses a real temporary folder behind a drive map, with a host that makes the writing
 * fail.
 */
#include "driver/lister_response.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/testutil/drive_map.h"
#include "platform/host_fs.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"
#include "platform/host_posix.h"

namespace {

using Lines = std::vector<std::string>;

// Only the sort is set here; the "/RECURSE" expected in the defaults case comes from the initial
// values of RunSettings.
RunSettings defaults() {
  RunSettings s;
  s.sort_given = 1;
  std::strcpy(s.sort_text, "/SORT=(NAME,DIR)");
  return s;
}

struct LinesCase {
  const char* name;
  // A lambda without captures converts to this plain function pointer. It changes a fresh copy of
  // the defaults, so no case affects the next.
  void (*adjust)(RunSettings*);
  Lines lines;
};

TEST(ListerResponseLines, Table) {
  const std::string out = "/OUT=C:\\TEMP\\_TEMP_.DAT";
  const LinesCase cases[] = {
      {"defaults", [](RunSettings*) {},
       {"/BAT/NOHEAD/NOTRAIL", out, "/RECURSE", "/SORT=(NAME,DIR)", "/SINCE"}},
      {"no recurse", [](RunSettings* s) { s->opt_recurse = 0; },
       {"/BAT/NOHEAD/NOTRAIL", out, "/SORT=(NAME,DIR)", "/SINCE"}},
      {"no sort",
       [](RunSettings* s) {
         // The flag alone makes the line disappear; lister_response_lines does not look at whether
         // the text is empty.
         s->sort_given = 0;
         s->sort_text[0] = '\0';
       },
       {"/BAT/NOHEAD/NOTRAIL", out, "/RECURSE", "/SINCE"}},
      {"since date",
       [](RunSettings* s) {
         // The dated text takes the place of the bare "/SINCE"; the two never appear together.
         s->since_given = 1;
         std::strcpy(s->since_text, "/SINCE=95-01-09");
       },
       {"/BAT/NOHEAD/NOTRAIL", out, "/RECURSE", "/SORT=(NAME,DIR)", "/SINCE=95-01-09"}},
      {"before and exclude after since",
       [](RunSettings* s) {
         s->opt_recurse = 0;
         s->sort_given = 0;
         s->before_given = 1;
         std::strcpy(s->before_text, "/BEFORE=95-12-31");
         // The count only has to differ from 0: two exclusions still make one line, which holds
         // the whole list.
         s->exclude_count = 2;
         std::strcpy(s->exclude_text, "/EXCLUDE=(*.BAK,TMP)");
       },
       {"/BAT/NOHEAD/NOTRAIL", out, "/SINCE", "/BEFORE=95-12-31", "/EXCLUDE=(*.BAK,TMP)"}},
  };
  for (const LinesCase& c : cases) {
    RunSettings s = defaults();
    c.adjust(&s);
    EXPECT_EQ(lister_response_lines(s, "C:\\TEMP\\_TEMP_.DAT"), c.lines) << c.name;
  }
}

// The order matters because find_lister returns the first name it finds.
TEST(ListerNames, InSearchOrder) {
  ASSERT_EQ(kListerNameCount, 3);
  EXPECT_STREQ(LISTER_NAMES[0], "KOLP.EXE");
  EXPECT_STREQ(LISTER_NAMES[1], "KOLPB.EXE");
  EXPECT_STREQ(LISTER_NAMES[2], "KOLPP.EXE");
}

// A work folder on a full disk, or one whose write fails: no response
// file is left for the lister, and the failure is named. (The same as TMP
// on a full file system, without a file system to fill.)
TEST(ListerResponseFile, AFailedWriteLeavesNoResponseFile) {
  struct Case {
    const char* name;
    void (*arm)(testutil::FaultHost&);
  };
  // Output is buffered, so a failure may show while a line is written or only at the close. Both
  // ways lead to the same message and the same deletion.
  const Case cases[] = {
      {"the disk is full", [](testutil::FaultHost& h) { h.fill_disk_after(0); }},
      {"the disk fills midway", [](testutil::FaultHost& h) { h.fill_disk_after(10); }},
      {"the write fails", [](testutil::FaultHost& h) { h.fail_write(1); }},
  };
  testutil::TempTree t;
  t.mkdir("work");
  testutil::map_drives("C=" + t.path(), t.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSettings s = defaults();
    std::strcpy(s.work_dir, "C:\\work\\");
    // Made anew for each case, so a fault armed for one does not carry over.
    testutil::FaultHost faults;
    c.arm(faults);
    std::string command_line, response_path, list_path;
    ::testing::internal::CaptureStderr();
    // Fails before the lister is searched for, so the test needs none on the PATH.
    int ok = write_lister_response(faults, s, &command_line, &response_path, &list_path);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0);
    EXPECT_FALSE(err.empty());  // the write error is told
    std::vector<std::string> left;
    // Listed through the ordinary host, out of reach of the armed faults. A leftover would also
    // disturb the next case, since the response file is opened only if it does not exist yet.
    ASSERT_TRUE(host_list_dir(posix_host(), t.at("work"), &left));
    EXPECT_TRUE(left.empty()) << left.front();
  }
  testutil::map_drives("C=/", "/");
}

}  // namespace
