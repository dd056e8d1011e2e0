/*
 * Checks the command line parser from the outside, through parse_command_line and
 * with_archive_extension. A table covers the switches and the refused forms, and separate tests
 * cover the error text, the sorting of words after the archive name, and the extension rule. No
 * files are touched; the names are only text.
 */
#include "archiver/switches.h"

#include <gtest/gtest.h>

namespace {

// One command line and what it must give. x, r, z and n stand for store_dirs, recurse, store_only
// and no_progress. When `ok` is false the remaining fields are fillers that are not compared.
struct Row {
  std::vector<std::string> args;
  bool ok;
  bool x, r, z, n;
  const char* method;
  const char* archive;
};

TEST(SwitchesTest, Table) {
  const Row rows[] = {
      {{"a", "-x", "UPDATE", "@C:\\TMP\\_LHA_.RES"}, true, true, false, false, false, "-lh5-", "UPDATE.LZH"},
      {{"a", "-xr2", "UPDATE", "@L"}, true, true, true, false, false, "-lh5-", "UPDATE.LZH"},
      {{"a", "-r2", "UPDATE", "@L"}, true, false, true, false, false, "-lh5-", "UPDATE.LZH"},
      {{"a", "", "UPDATE", "@L"}, true, false, false, false, false, "-lh5-", "UPDATE.LZH"},
      {{"A", "-zn", "-o7", "B.ARC"}, true, false, false, true, true, "-lh7-", "B.ARC"},
      {{"a", "-xo6", "C:\\DIR.X\\NAME"}, true, true, false, false, false, "-lh6-", "C:\\DIR.X\\NAME.LZH"},
      {{"a", "-x0", "D:ARC"}, true, false, false, false, false, "-lh5-", "D:ARC.LZH"},
      {{"a", "-q", "U"}, false, false, false, false, false, "", ""},
      {{"a", "-o", "U"}, false, false, false, false, false, "", ""},
      {{"a", "-o4", "U"}, false, false, false, false, false, "", ""},
      {{"a", "-r1", "U"}, false, false, false, false, false, "", ""},
      {{"a", "-x3", "U"}, false, false, false, false, false, "", ""},
      {{"a", "-", "U"}, false, false, false, false, false, "", ""},
      {{"a", "-5", "U"}, false, false, false, false, false, "", ""},
      {{"a", "-x"}, false, false, false, false, false, "", ""},
      {{"q", "U"}, false, false, false, false, false, "", ""},
      {{}, false, false, false, false, false, "", ""},
  };
  for (const Row& r : rows) {
    std::string joined;
    for (const std::string& a : r.args) joined += "[" + a + "]";
    // Names the failing row in the test output. Brackets make an empty argument visible, as in
    // "[a][][UPDATE][@L]".
    SCOPED_TRACE(joined);
    LhaSwitches o;
    std::string why;
    ASSERT_EQ(parse_command_line(r.args, &o, &why), r.ok) << why;
    // A refused line must explain itself, but its switches are not compared, since some may have
    // been set before the fault.
    if (!r.ok) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(o.store_dirs, r.x);
    EXPECT_EQ(o.recurse, r.r);
    EXPECT_EQ(o.store_only, r.z);
    EXPECT_EQ(o.no_progress, r.n);
    EXPECT_STREQ(o.method, r.method);
    EXPECT_EQ(o.archive, r.archive);
  }
}

TEST(SwitchesTest, UnknownSwitchIsNamed) {
  LhaSwitches o;
  std::string why;
  EXPECT_FALSE(parse_command_line({"a", "-xk", "U"}, &o, &why));
  // The message also quotes the whole word "-xk", which does not contain "-k", so a match proves
  // that the offending letter itself is named.
  EXPECT_NE(why.find("-k"), std::string::npos) << why;
}

TEST(SwitchesTest, ResponseFilesNamesAndTarget) {
  LhaSwitches o;
  std::string why;
  ASSERT_TRUE(parse_command_line({"a", "-x", "U", "@ONE", "F.TXT", "@TWO"}, &o, &why));
  EXPECT_EQ(o.response_files, (std::vector<std::string>{"ONE", "TWO"}));
  // "F.TXT" stands between two response files, so the two kinds may be mixed and each list keeps
  // its own order.
  EXPECT_EQ(o.names, (std::vector<std::string>{"F.TXT"}));
  EXPECT_FALSE(parse_command_line({"a", "U", "@"}, &o, &why));

  // The same object is used again on purpose: "F.TXT" from the earlier call must be gone, which
  // holds because each parse starts from a fresh LhaSwitches.
  ASSERT_TRUE(parse_command_line({"x", "U", "OUT\\", "*.TXT"}, &o, &why));
  EXPECT_EQ(o.command, Command::kExtract);
  EXPECT_EQ(o.target_dir, "OUT\\");
  EXPECT_EQ(o.names, (std::vector<std::string>{"*.TXT"}));
  ASSERT_TRUE(parse_command_line({"e", "U", "A.TXT"}, &o, &why));
  EXPECT_EQ(o.command, Command::kExtractFlat);
  // "A.TXT" has no trailing separator, so it is a name, and "OUT\" from the call before must not
  // linger.
  EXPECT_TRUE(o.target_dir.empty());
}

TEST(SwitchesTest, ExtensionRule) {
  EXPECT_EQ(with_archive_extension("UPDATE"), "UPDATE.LZH");
  EXPECT_EQ(with_archive_extension("A.B\\UPDATE"), "A.B\\UPDATE.LZH");
  // The dots of ".." belong to an earlier component and do not count as an extension.
  EXPECT_EQ(with_archive_extension("..\\OUT"), "..\\OUT.LZH");
  EXPECT_EQ(with_archive_extension("X.LZH"), "X.LZH");
  EXPECT_EQ(with_archive_extension("C:\\"), "C:\\");
  // "ソ" ends in the byte 0x5C; it is no separator.
  EXPECT_EQ(with_archive_extension("A.B\\\x83\x5C"), "A.B\\\x83\x5C.LZH");
}

}  // namespace
