/*
 * Checks the lines meant for the lister's response file under several settings, and the order of
 * the lister names. Each case starts from defaults(), applies its adjust function and compares the
 * complete list, so a missing, extra or misplaced line fails. No response file is written.
 */
#include "driver/lister_response.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Sets only the sort fields; the rest is as RunSettings starts, which the first case shows to mean
// recursion on and no since date.
RunSettings defaults() {
  RunSettings s;
  s.sort_given = 1;
  std::strcpy(s.sort_text, "/SORT=(NAME,DIR)");
  return s;
}

// adjust is a plain function pointer, so the lambdas in the table cannot capture anything.
struct LinesCase {
  const char* name;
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
         s->sort_given = 0;
         s->sort_text[0] = '\0';
       },
       {"/BAT/NOHEAD/NOTRAIL", out, "/RECURSE", "/SINCE"}},
      {"since date",
       [](RunSettings* s) {
         s->since_given = 1;
         std::strcpy(s->since_text, "/SINCE=95-01-09");
       },
       {"/BAT/NOHEAD/NOTRAIL", out, "/RECURSE", "/SORT=(NAME,DIR)", "/SINCE=95-01-09"}},
      {"before and exclude after since",
       [](RunSettings* s) {
         // The sort text from defaults() is left in place, which shows that sort_given alone
         // decides about the line.
         s->opt_recurse = 0;
         s->sort_given = 0;
         s->before_given = 1;
         std::strcpy(s->before_text, "/BEFORE=95-12-31");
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

TEST(ListerNames, InSearchOrder) {
  ASSERT_EQ(kListerNameCount, 3);
  EXPECT_STREQ(LISTER_NAMES[0], "KOLP.EXE");
  EXPECT_STREQ(LISTER_NAMES[1], "KOLPB.EXE");
  EXPECT_STREQ(LISTER_NAMES[2], "KOLPP.EXE");
}

}  // namespace
