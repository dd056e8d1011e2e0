/*
 * Checks how a start value is taken apart and which directories the resulting pattern accepts. A
 * table of values runs through parse_start_spec against a temporary tree mapped as drive C:, with
 * the environment fixed so that the result does not depend on the machine. The matching of levels,
 * recursion and trailing components is then tested on plain component lists, without any files.
 */
#include "lister/start_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/testutil/fault_host.h"
#include "platform/dosview/drives.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

// Lets a row hold a list as one string: {"A", "*", "B"} becomes "A|*|B", and an empty list becomes
// "".
std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : "|") + x;
  return s;
}

// The fields after status are compared only when status is STS_NORMAL; rows for refused values
// leave them empty.
struct SpecCase {
  const char* value;
  StatusCode status;
  const char* prefix;
  const char* levels;   // joined by '|'
  bool recursive;
  const char* sub;      // joined by '|'
  const char* pattern;
  const char* host_rel; // host base below the drive folder
};

// Prefix, levels and pattern keep the case they were written in, while components after the
// recursion marker are expected in capitals. The value with \x01 is split into two literals
// because the b would otherwise be read as another hex digit.
const SpecCase kCases[] = {
    {"C:\\WORK", STS_NORMAL, "C:\\WORK\\", "", false, "", "*.*", "WORK"},
    {"C:\\WORK\\", STS_NORMAL, "C:\\WORK\\", "", false, "", "*.*", "WORK"},
    {"c:\\work\\*.txt", STS_NORMAL, "c:\\work\\", "", false, "", "*.txt", "WORK"},
    {"C:\\WORK\\FILE.TXT", STS_NORMAL, "C:\\WORK\\", "", false, "", "FILE.TXT", "WORK"},
    {"C:\\WORK\\...\\", STS_NORMAL, "C:\\WORK\\", "", true, "", "*.*", "WORK"},
    {"C:\\WORK\\...\\SUB", STS_NORMAL, "C:\\WORK\\", "", true, "SUB", "*.*", "WORK"},
    {"C:\\WORK\\...\\sub\\*.TXT", STS_NORMAL, "C:\\WORK\\", "", true, "SUB", "*.TXT", "WORK"},
    {"C:\\WORK\\...\\A\\*\\B", STS_NORMAL, "C:\\WORK\\", "", true, "A|*|B", "*.*", "WORK"},
    {"C:\\USERS\\*\\DOCS", STS_NORMAL, "C:\\USERS\\", "*", false, "", "DOCS", "USERS"},
    {"C:\\USERS\\*\\*\\*.TXT", STS_NORMAL, "C:\\USERS\\", "*|*", false, "", "*.TXT", "USERS"},
    {"C:\\USERS\\b*\\DOCS\\*.TXT", STS_NORMAL, "C:\\USERS\\", "b*|DOCS", false, "", "*.TXT", "USERS"},
    {"C:\\*\\...\\SUB", STS_NORMAL, "C:\\", "*", true, "SUB", "*.*", ""},
    {"SUB", STS_NORMAL, "SUB\\", "", false, "", "*.*", "WORK/SUB"},
    {"*.TXT", STS_NORMAL, "", "", false, "", "*.TXT", "WORK"},
    {"..", STS_NORMAL, "..\\", "", false, "", "*.*", ""},
    {"C:", STS_NORMAL, "C:", "", false, "", "*.*", "WORK"},
    {"C:\\", STS_NORMAL, "C:\\", "", false, "", "*.*", ""},
    {"TMP:SUB\\*.TXT", STS_NORMAL, "C:\\WORK\\SUB\\", "", false, "", "*.TXT", "WORK/SUB"},
    {"C:\\WORK\\...\\*.TXT", STS_INVDIRECTORY, "", "", false, "", "", ""},  // a file name right after the marker
    {"C:\\WORK\\...\\*\\", STS_INVDIRECTORY, "", "", false, "", "", ""},    // the combined marker
    {"C:\\WORK\\...\\SUB\\...\\X", STS_INVDIRECTORY, "", "", false, "", "", ""},  // one marker only
    {"C:\\WORK...", STS_INVDIRECTORY, "", "", false, "", "", ""},
    {"C:\\NOSUCH\\*.TXT", STS_INVDIRECTORY, "", "", false, "", "", ""},
    {"Q:\\X", STS_INVDRIVE, "", "", false, "", "", ""},
    {"NOVAR:\\X", STS_NOTENV, "", "", false, "", "", ""},
    {"C:\\WORK\\ABCDEFGHIJKLM", STS_INVFILE, "", "", false, "", "", ""},
    {"C:\\WORK\\a\x01" "b", STS_INVDIRECTORY, "", "", false, "", "", ""},
};

class StartSpecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c_.mkdir("WORK/SUB");
    // FILE.TXT has to exist as a file and SUB as a directory: a fixed last name stays the pattern
    // for a file, but moves into the prefix, with *.* as pattern, for a directory.
    c_.write("WORK/FILE.TXT", "x");
    c_.mkdir("USERS/bob/DOCS");
    host_.fix_env("TMP", "C:\\WORK\\");
    host_.fix_env("NOVAR", std::nullopt);
    // The second argument gives the current directory, which is why "SUB" is expected at WORK/SUB
    // and "C:" at WORK.
    testutil::map_drives("C=" + c_.path(), c_.at("WORK"));
  }
  testutil::TempTree c_;
  testutil::FaultHost host_;
};

TEST_F(StartSpecTest, Table) {
  for (const SpecCase& c : kCases) {
    SCOPED_TRACE(c.value);
    StartSpec s;
    // A wrong status ends the whole test, so the rows after it are not tried.
    ASSERT_EQ(parse_start_spec(host_, c.value, &s), c.status);
    if (c.status != STS_NORMAL) continue;
    EXPECT_EQ(s.written, c.value);
    EXPECT_EQ(s.prefix, c.prefix);
    EXPECT_EQ(join(s.dirs.levels), c.levels);
    EXPECT_EQ(s.dirs.recursive, c.recursive);
    EXPECT_EQ(join(s.dirs.sub), c.sub);
    EXPECT_EQ(s.pattern, c.pattern);
    EXPECT_EQ(s.host_base, *c.host_rel ? c_.at(c.host_rel) : c_.path());
  }
}

TEST(DirPatternTest, LevelsRecursionAndSubPath) {
  DirPattern p;
  p.levels = {"*"};
  p.recursive = true;
  p.sub = {"SUB"};
  std::vector<std::string> rel = {"bob", "x", "sub"};
  // One level plus one trailing component need a depth of at least 2. Here "*" takes bob, SUB is
  // compared with rel[3 - 1] = "sub" regardless of case, and x between them is free.
  EXPECT_TRUE(p.matches(rel, 3));
  EXPECT_TRUE(p.matches({"bob", "SUB"}, 2));
  EXPECT_FALSE(p.matches({"SUB"}, 1));  // the level comes first
  // Only the first two components count, so SUB meets "x" and the "sub" behind it is not seen.
  EXPECT_FALSE(p.matches(rel, 2));
  DirPattern flat;
  flat.levels = {"a*", "b"};
  EXPECT_TRUE(flat.matches({"abc", "B"}, 2));
  EXPECT_FALSE(flat.matches({"abc", "B", "c"}, 3));
  EXPECT_FALSE(flat.matches({"abc"}, 1));
  // An empty pattern means the base directory itself.
  EXPECT_TRUE(DirPattern().matches({}, 0));
}

}  // namespace
