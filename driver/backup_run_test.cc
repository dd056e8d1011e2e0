/*
 * Checks the functions around the pipeline that only build or trim text, so no child program is
 * started. Settings are built from their defaults with just the tested fields changed.
 */
#include "driver/backup_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct TrimCase {
  std::string text;
  std::string trimmed;
};

TEST(TrimTrailingBlanks, Table) {
  const TrimCase cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\r\n\v\f", ""},
      {"C:\\A.TXT", "C:\\A.TXT"},
      {"C:\\A.TXT   \t", "C:\\A.TXT"},
      {"  C:\\A.TXT  ", "  C:\\A.TXT"},   // leading blanks stay
      {"A B  ", "A B"},
      {"\x81\xA0", "\x81\xA0"},           // no byte of 0x80 or above is a blank
      {"X\xA0 ", "X\xA0"},
  };
  for (const TrimCase& c : cases) {
    char buf[64];
    std::strcpy(buf, c.text.c_str());
    trim_trailing_blanks(buf);
    EXPECT_EQ(std::string(buf), c.trimmed) << "[" << c.text << "]";
  }
}

struct LhaCase {
  const char* name;
  uint8_t xdir;
  const char* lha;  // null: no /LHA
  const char* expected;
};

TEST(LhaCommandLine, OneSwitchWord) {
  // With neither switch set, the blanks on both sides of the missing word remain, hence the two
  // before UPDATE.
  const LhaCase cases[] = {
      {"defaults", 1, nullptr, "LHA a -x UPDATE @C:\\TEMP\\_LHA_.RES"},
      {"xdir and options", 1, "r2", "LHA a -xr2 UPDATE @C:\\TEMP\\_LHA_.RES"},
      {"options only", 0, "r2", "LHA a -r2 UPDATE @C:\\TEMP\\_LHA_.RES"},
      {"no switch word", 0, nullptr, "LHA a  UPDATE @C:\\TEMP\\_LHA_.RES"},
  };
  for (const LhaCase& c : cases) {
    RunSettings s;
    s.opt_xdir = c.xdir;
    // Without options opt_lha keeps its default, which the expected lines need to be off.
    if (c.lha) {
      s.opt_lha = 1;
      std::strcpy(s.lha_options, c.lha);
    }
    std::strcpy(s.archive_name[0].text, "UPDATE");
    EXPECT_EQ(lha_command_line(s, "C:\\TEMP\\_LHA_.RES"), c.expected) << c.name;
  }
}

TEST(LhaCommandLine, LongPiecesAreKeptWhole) {
  RunSettings s;
  s.opt_lha = 1;
  std::string options(128, 'n');
  std::strcpy(s.lha_options, options.c_str());
  // 3 + 77 makes an 80-character archive name; with 128 option characters and a long response path
  // it shows that nothing is cut. opt_xdir is left at its default, which the expected "-x" needs
  // to be 1.
  std::string archive = "C:\\" + std::string(77, 'A');
  std::strcpy(s.archive_name[0].text, archive.c_str());
  std::string response = "C:\\" + std::string(200, 'R') + "\\_LHA_.RES";
  EXPECT_EQ(lha_command_line(s, response), "LHA a -x" + options + " " + archive + " @" + response);
}

struct ResponsePathCase {
  const char* text;
  const char* expected;
};

TEST(LhaResponsePath, WorkDirOnlyForABareName) {
  // A drive alone, as in "D:MY.RES", already counts as a directory, and so does a part ended by a
  // forward slash.
  const ResponsePathCase cases[] = {
      {"_LHA_.RES", "C:\\TEMP\\_LHA_.RES"},
      {"C:\\WORK\\MY.RES", "C:\\WORK\\MY.RES"},
      {"D:MY.RES", "D:MY.RES"},
      {"SUB/MY.RES", "SUB/MY.RES"},
  };
  for (const ResponsePathCase& c : cases) {
    RunSettings s;
    std::strcpy(s.work_dir, "C:\\TEMP\\");
    std::strcpy(s.response_name[0].text, c.text);
    EXPECT_EQ(lha_response_path(s), c.expected) << c.text;
  }
}

}  // namespace
