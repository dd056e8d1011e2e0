#include "lzh/member_name.h"
#include "common/cp932.h"

#include <gtest/gtest.h>

#include "common/dos_wildcard.h"

namespace {

TEST(MemberNameTest, StoredNames) {
  struct Row {
    const char* dos;
    bool with_dirs;
    bool ok;
    const char* dir;
    const char* name;
  } rows[] = {
      {"C:\\home\\me\\WORK\\A.TXT", true, true, "home\\me\\WORK", "A.TXT"},
      {"C:\\home\\me\\WORK\\A.TXT", false, true, "", "A.TXT"},
      {"docs\\.\\B.TXT", true, true, "docs", "B.TXT"},
      {"docs/sub/C.TXT", true, true, "docs\\sub", "C.TXT"},
      {"\\\\x\\\\D.TXT", true, true, "x", "D.TXT"},
      {"D:E.TXT", true, true, "", "E.TXT"},
      {"\x83\x5C\\F.TXT", true, true, "\x83\x5C", "F.TXT"},  // ソ\F.TXT
      {"a\\..\\G.TXT", true, false, "", ""},
      {"..\\H.TXT", false, false, "", ""},
      {"C:\\", true, false, "", ""},
      {"", true, false, "", ""},
  };
  StoredName ctl;
  std::string why_ctl;
  EXPECT_FALSE(make_stored_name("bad\x1b[2J", true, &ctl, &why_ctl));
  EXPECT_TRUE(make_stored_name("tab\there", true, &ctl, &why_ctl));
  EXPECT_EQ(printable_name("a\tb\x1b"), "a?b?");
  StoredName too_long;
  std::string why_long;
  EXPECT_FALSE(make_stored_name(std::string(5000, 'x'), true, &too_long, &why_long));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dos);
    StoredName n;
    std::string why;
    ASSERT_EQ(make_stored_name(r.dos, r.with_dirs, &n, &why), r.ok);
    if (!r.ok) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(n.dir, r.dir);
    EXPECT_EQ(n.name, r.name);
  }
}

// One StoredName made again and again (as a batch of inputs does): each
// result holds the new name alone, and the first fault in the path's order
// is the one named. The length bound counts the stored path, separators
// included.
TEST(MemberNameTest, StoredNamesMadeAgainAndTheirReasons) {
  const std::string at_limit = std::string(2047, 'd') + "\\" + std::string(2048, 'n');
  struct Row {
    std::string dos;
    bool with_dirs;
    const char* why;   // null: made
    std::string path;
  } rows[] = {
      {"C:\\a\\b\\c\\LONGER.NAME", true, nullptr, "a\\b\\c\\LONGER.NAME"},
      {"X.TXT", true, nullptr, "X.TXT"},
      {"a\\..\\b\x1b", true, "a \"..\" component cannot be stored", ""},
      {"c\\d\x1b", true, "control character in the name", ""},
      {".\\.", true, "no file name", ""},
      {"e\\f\\G.TXT", false, nullptr, "G.TXT"},
      {at_limit, true, nullptr, std::string(2047, 'd') + "\\" + std::string(2048, 'n')},
      {at_limit + "n", true, "name too long", ""},
      {std::string(3000, 'd') + "\\" + std::string(1200, 'n'), false, nullptr, std::string(1200, 'n')},
  };
  StoredName n;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dos.substr(0, 40));
    std::string why;
    ASSERT_EQ(make_stored_name(r.dos, r.with_dirs, &n, &why), r.why == nullptr) << why;
    if (r.why) {
      EXPECT_EQ(why, r.why);
      continue;
    }
    EXPECT_EQ(n.path(), r.path);
  }
}

TEST(MemberNameTest, KeysIgnoreAsciiCaseOnly) {
  EXPECT_EQ(name_key("sub\\a.txt"), name_key("SUB/A.TXT"));
  EXPECT_EQ(name_key("sub\\a.txt"), "SUB\\A.TXT");
  // The second byte of a double-byte character is never upper-cased.
  EXPECT_EQ(name_key("\x82\x61"), "\x82\x61");
  EXPECT_NE(name_key("\x82\x61"), name_key("\x82\x41"));
}

TEST(MemberNameTest, ExtractionChecks) {
  struct Row {
    const char* path;
    bool ok;
    bool rooted;
    std::vector<std::string> parts;
  } rows[] = {
      {"a\\b\\c.txt", true, false, {"a", "b", "c.txt"}},
      {"a/./b", true, false, {"a", "b"}},
      {"\\abs\\x", true, true, {"abs", "x"}},
      {"/tmp/x", true, true, {"tmp", "x"}},
      {"\x83\x5C\\x", true, false, {"\x83\x5C", "x"}},
      {"..\\x", false, false, {}},
      {"a\\..\\..\\x", false, false, {}},
      // A drive is taken off as a root is.
      {"C:x", true, true, {"x"}},
      {"C:", false, true, {}},
      {"c:\\x", true, true, {"x"}},
      {"D:\\a\\..\\..\\x", false, true, {}},
      // A colon that is no drive is an ordinary character here.
      {"a\\b:c", true, false, {"a", "b:c"}},
      {"colon:name.txt", true, false, {"colon:name.txt"}},
      {"::x", true, false, {"::x"}},
      {"a\x01z", false, false, {}},
      {"a\nb", false, false, {}},
      {"a\x7f", false, false, {}},
      {"tab\there", true, false, {"tab\there"}},
      {"", false, false, {}},
      {"\\", false, true, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    std::vector<std::string> parts;
    std::string why;
    bool rooted = false;
    ASSERT_EQ(check_member_path(r.path, &parts, &why, &rooted), r.ok) << why;
    if (r.ok) {
      EXPECT_EQ(parts, r.parts);
      EXPECT_EQ(rooted, r.rooted);
    }
  }
  std::vector<std::string> parts;
  std::string why;
  bool rooted;
  EXPECT_FALSE(check_member_path(std::string("a\0b", 3), &parts, &why, &rooted));
}

TEST(MemberNameTest, HostPathChecks) {
  struct Row {
    std::string path;
    bool ok;
    bool rooted;
    std::vector<std::string> parts;
  } rows[] = {
      {"dir/file", true, false, {"dir", "file"}},
      {"back\\slash/x", true, false, {"back\\slash", "x"}},  // '\\' is part of a host name
      {"raw\xff\xfe/x", true, false, {"raw\xff\xfe", "x"}},
      {"/abs//x/", true, true, {"abs", "x"}},
      {"a/./b", true, false, {"a", "b"}},
      {"colon:name.txt", true, false, {"colon:name.txt"}},
      {"C:/x", true, false, {"C:", "x"}},  // a Linux folder named "C:"
      {"a/../../x", false, false, {}},
      {"..", false, false, {}},
      {std::string("a\0b", 3), false, false, {}},
      {"a\x1b[2J", false, false, {}},
      {"", false, false, {}},
      {"/", false, true, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    std::vector<std::string> parts;
    std::string why;
    bool rooted = false;
    ASSERT_EQ(check_host_path(r.path, &parts, &why, &rooted), r.ok) << why;
    if (r.ok) {
      EXPECT_EQ(parts, r.parts);
      EXPECT_EQ(rooted, r.rooted);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(MemberNameTest, TrailingSeparator) {
  EXPECT_TRUE(ends_with_separator("DIR\\"));
  EXPECT_TRUE(ends_with_separator("A/B/"));
  EXPECT_FALSE(ends_with_separator("DIR"));
  EXPECT_FALSE(ends_with_separator(""));
  // The second byte of a double-byte character is no separator.
  EXPECT_FALSE(ends_with_separator("\x83\x5C"));
  EXPECT_TRUE(ends_with_separator("\x83\x5C\\"));
}

TEST(MemberNameTest, HostComponents) {
  EXPECT_EQ(host_component("PLAIN.TXT"), "PLAIN.TXT");
  EXPECT_EQ(host_component("\x93\xfa\x96\x7b"), "日本");
  EXPECT_EQ(host_component("\xca\xdd"), "ﾊﾝ");
  // UTF-8 that code page 932 cannot write stays as it is.
  EXPECT_EQ(host_component("\xf0\x9f\x98\x80.txt"), "\xf0\x9f\x98\x80.txt");
}

TEST(MemberNameTest, TypedWords) {
  EXPECT_EQ(typed_to_cp932("C:\\tree\\日本.txt"), "C:\\tree\\\x93\xfa\x96\x7b.txt");
  EXPECT_EQ(typed_to_cp932("ASCII\\ONLY"), "ASCII\\ONLY");
  // Already code page 932: left alone.
  EXPECT_EQ(typed_to_cp932("\x93\xfa\x96\x7b"), "\x93\xfa\x96\x7b");
  EXPECT_EQ(typed_to_cp932("\xc3\xbd\xc4"), "\xc3\xbd\xc4");  // ﾃｽﾄ
  // A folder typed in UTF-8 above names already in cp932 (ソ ends in 0x5C).
  EXPECT_EQ(typed_to_cp932("C:\\資料\\\x83\x5C\\x.txt"), "C:\\\x8e\x91\x97\xbf\\\x83\x5C\\x.txt");
  // No code page 932 form: the host bytes stay.
  EXPECT_EQ(typed_to_cp932("emoji\xf0\x9f\x98\x80"), "emoji\xf0\x9f\x98\x80");
}

TEST(MemberNameTest, Matching) {
  EXPECT_TRUE(member_matches("*.TXT", "sub\\a.txt"));
  EXPECT_TRUE(member_matches("SUB\\A.TXT", "sub\\a.txt"));
  EXPECT_TRUE(member_matches("a.txt", "sub\\a.txt"));
  EXPECT_TRUE(member_matches("?.txt", "a.txt"));
  EXPECT_FALSE(member_matches("b.txt", "sub\\a.txt"));
  EXPECT_TRUE(member_matches("*", "x"));
  EXPECT_TRUE(member_matches("a*b*c", "aXXbYYc"));
  EXPECT_FALSE(member_matches("a*b*c", "aXXbYY"));
}

// Member selection is the DOS wildcard match, the lister's own: for a name
// without folders both give the same answer for every pattern.
TEST(MemberNameTest, SelectionIsTheListersMatch) {
  const char* patterns[] = {"*.*", "*", "*.", "*.TXT", "?", "??.c", "[a-c]*", "[!a]*", "[^a]*.*",
                            "a[", "R*ME", "\x93\xfa*", "*.tar.*", "."};
  const char* names[] = {"README", "a.txt", "b.c", "ab.c", ".hidden", "Makefile", "a.tar.gz", "\x93\xfa\x96\x7b",
                         "a[", "x"};
  for (const char* p : patterns) {
    for (const char* n : names) {
      EXPECT_EQ(member_matches(p, n), dos_wildcard_match(p, n)) << p << " / " << n;
      std::string in_dir = std::string("sub\\") + n;
      EXPECT_EQ(member_matches(p, in_dir), dos_wildcard_match(p, n) || dos_wildcard_match(p, in_dir))
          << p << " / " << in_dir;
    }
  }
  EXPECT_TRUE(member_matches("*.*", "sub\\README"));
  EXPECT_TRUE(member_matches("[m]akefile", "src\\Makefile"));
}

TEST(MemberNameTest, LastComponentStart) {
  struct Row {
    const char* path;
    size_t start;
  } rows[] = {
      {"", 0},
      {"FILE.TXT", 0},
      {"\\FILE.TXT", 1},
      {"DIR\\FILE.TXT", 4},
      {"DIR/SUB\\", 8},
      {"A\\B/C", 4},
      // 0x5C as the second byte of a double-byte character is no separator.
      {"\x83\x5C\\X", 3},
      {"D\\\x83\x5C", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(dos_last_component_start(r.path), r.start);
  }
}

TEST(MemberNameTest, JoinedPathsAndKeys) {
  struct Row {
    const char* path;
    const char* joined;
    const char* key;
  } rows[] = {
      {"", "", ""},
      {"a.txt", "a.txt", "A.TXT"},
      {"\\\\dir//sub\\a.txt\\", "dir\\sub\\a.txt", "DIR\\SUB\\A.TXT"},
      {"dir/a", "dir\\a", "DIR\\A"},
      // A 0x5C trail byte is part of its character, not a separator; a
      // trail byte in a..z is not upper-cased.
      {"\x83\x5C\\x", "\x83\x5C\\x", "\x83\x5C\\X"},
      {"d\\\x82\x61", "d\\\x82\x61", "D\\\x82\x61"},
      // A lead byte at the very end stands alone.
      {"d\\\x83", "d\\\x83", "D\\\x83"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(joined_dos_path(r.path), r.joined);
    EXPECT_EQ(name_key(r.path), r.key);
    std::string parts;
    for (const std::string& c : split_dos_path(r.path)) parts += (parts.empty() ? "" : "\\") + c;
    EXPECT_EQ(joined_dos_path(r.path), parts);
  }
}

}  // namespace
