#include "filespec/resolve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filespec/drive_fixture_test.h"

namespace {

struct ResolveCase {
  std::string path;
  ResolveResult result;
  std::string output;  // checked on success
};

const std::string kSentinel = "untouched";

class Resolve : public DriveFixture {
 protected:
  void run_table(const ResolveCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const ResolveCase& c = cases[i];
      char out[kSpecTextSize];
      std::strcpy(out, kSentinel.c_str());
      ResolveResult got = resolve_spec(host_, c.path.c_str(), out, sizeof out);
      EXPECT_EQ(c.result, got) << "path " << c.path;
      if (c.result == RESOLVED_DIRECTORY || c.result == RESOLVED_FILE) {
        EXPECT_EQ(c.output, out) << "path " << c.path;
      } else {
        EXPECT_EQ(kSentinel, out) << "output written on failure: " << c.path;
      }
      expect_unchanged(c.path);
    }
  }
};

// A std::string, so that the tables can join it to literals with +.
const std::string kOmoteS = kOmote;

// "D:" gives the drive's current directory and "D:\" its root, so the two must differ here.
// ABCDEFGHIJKLM, 13 characters without an extension, is refused inside C:\WORK, yet an even longer
// name directly below the root passes, because that branch makes no name check. Existing
// directories with long names pass everywhere, since the directory probe comes first.
TEST_F(Resolve, DrivesAndPaths) {
  const ResolveCase cases[] = {
      {"D:", RESOLVED_DIRECTORY, "D:\\DATA"},
      {"d:", RESOLVED_DIRECTORY, "D:\\DATA"},
      {"C:", RESOLVED_DIRECTORY, "C:\\WORK"},
      {"\\", RESOLVED_DIRECTORY, "C:\\"},
      {"D:\\", RESOLVED_DIRECTORY, "D:\\"},
      {"C:\\WORK\\", RESOLVED_DIRECTORY, "C:\\WORK"},
      {"C:\\WORK\\NEW.TXT", RESOLVED_FILE, "C:\\WORK\\NEW.TXT"},
      {"C:\\WORK\\FILE.TXT", RESOLVED_FILE, "C:\\WORK\\FILE.TXT"},
      {"C:\\NOSUCH\\X", STS_INVDIRECTORY, ""},
      {"C:\\WORK\\ABCDEFGHIJKLM", STS_INVFILE, ""},
      {"C:\\WORK\\AB[C.TXT", STS_INVFILE, ""},
      {"C:\\WORK\\A[BC]D.TXT", RESOLVED_FILE, "C:\\WORK\\A[BC]D.TXT"},
      {"1:\\X", STS_INVDRIVE, ""},
      {"Q:\\X", STS_INVDRIVE, ""},
      {"Q:", STS_INVDRIVE, ""},
      {"\\ABCDEFGHIJKLMNOP", RESOLVED_FILE, "C:\\ABCDEFGHIJKLMNOP"},
      {"NEW", RESOLVED_FILE, "C:\\WORK\\NEW"},
      {"ABCDEFGHIJKLMNOP", STS_INVFILE, ""},
      {"..", RESOLVED_DIRECTORY, "C:\\"},
      {".", RESOLVED_DIRECTORY, "C:\\WORK"},
      {"sub", RESOLVED_DIRECTORY, "C:\\WORK\\SUB"},
      {"work\\sub", STS_INVDIRECTORY, ""},  // relative to C:\WORK
      {"..\\work\\sub", RESOLVED_DIRECTORY, "C:\\WORK\\SUB"},
      {"sub\\x.txt", RESOLVED_FILE, "C:\\WORK\\SUB\\X.TXT"},
      {"d:old\\", RESOLVED_DIRECTORY, "D:\\DATA\\OLD"},
      {"d:data\\old\\", STS_INVDIRECTORY, ""},  // relative to D:\DATA
      {"D:OLD", RESOLVED_DIRECTORY, "D:\\DATA\\OLD"},
      {"D:..", RESOLVED_DIRECTORY, "D:\\"},
      {"d:\\data\\*.bak", RESOLVED_FILE, "D:\\DATA\\*.BAK"},
      {"C:\\WORK\\*.*", RESOLVED_FILE, "C:\\WORK\\*.*"},
      // names as the host stores them
      {"\\LOWER\\INNER", RESOLVED_DIRECTORY, "C:\\lower\\inner"},
      {"\\lower\\inner\\new.txt", RESOLVED_FILE, "C:\\lower\\inner\\NEW.TXT"},
      {"\\lower", RESOLVED_DIRECTORY, "C:\\lower"},
      // a long host directory name is a directory, not a file name to check
      {"C:\\LongDirectoryName", RESOLVED_DIRECTORY, "C:\\LongDirectoryName"},
      {"C:\\WORK\\LongDirectoryName", RESOLVED_DIRECTORY, "C:\\WORK\\LongDirectoryName"},
      {"LongDirectoryName", RESOLVED_DIRECTORY, "C:\\WORK\\LongDirectoryName"},
      // '/' separates as '\' does
      {"/WORK/SUB", RESOLVED_DIRECTORY, "C:\\WORK\\SUB"},
      {"C:/WORK/NEW.TXT", RESOLVED_FILE, "C:\\WORK\\NEW.TXT"},
      {"/", RESOLVED_DIRECTORY, "C:\\"},
      // a second drive inside the path is refused
      {"C:D:\\X", STS_INVDIRECTORY, ""},
      {"C:D:OLD", STS_INVFILE, ""},
      {"\\WORK\\X:Y", STS_NOTENV, ""},  // what stands before the first colon is a name
      // empty: the full current directory
      {"", RESOLVED_DIRECTORY, "C:\\WORK"},
  };
  run_table(cases, sizeof cases / sizeof cases[0]);
}

// Places double-byte names as last component, before a trailing separator, after "..", in the
// middle of a path and as the stem of a file name. Each would be cut at the wrong place if a
// second byte equal to '\' counted as a separator.
TEST_F(Resolve, JapaneseNames) {
  // The second byte, 0x86, is no ASCII separator, so this name splits correctly even when read
  // byte by byte.
  const std::string naka = "\x92\x86";  // 中
  const ResolveCase cases[] = {
      {"\\" + kOmoteS, RESOLVED_DIRECTORY, "C:\\" + kOmoteS},
      {"\\" + kOmoteS + "\\", RESOLVED_DIRECTORY, "C:\\" + kOmoteS},
      {"..\\" + kOmoteS, RESOLVED_DIRECTORY, "C:\\" + kOmoteS},
      {"\\" + kOmoteS + "\\" + naka, RESOLVED_DIRECTORY, "C:\\" + kOmoteS + "\\" + naka},
      {"\\" + kOmoteS + "\\new.txt", RESOLVED_FILE, "C:\\" + kOmoteS + "\\NEW.TXT"},
      {"\\" + kOmoteS + "\\" + kOmoteS + ".txt", RESOLVED_FILE,
       "C:\\" + kOmoteS + "\\" + kOmoteS + ".TXT"},
      {"\\NOSUCH\\" + kOmoteS, STS_INVDIRECTORY, ""},
  };
  run_table(cases, sizeof cases / sizeof cases[0]);
}

// ZBT_CHAIN2:NEW.TXT takes three rounds: "zbt_chain:\NEW.TXT", then "ZBT_BARE:\SUB\NEW.TXT", then
// "C:\WORK\SUB\NEW.TXT". The lower-case name inside a value works because each round upper-cases
// the prefix anew.
TEST_F(Resolve, LogicalNames) {
  set_env("ZBT_SLASH", "C:\\WORK\\");
  // Without the final separator, ZBT_BARE:SUB becomes C:\WORKSUB, a new file below the root, not
  // C:\WORK\SUB.
  set_env("ZBT_BARE", "C:\\WORK");
  set_env("ZBT_CHAIN", "ZBT_BARE:\\SUB");
  set_env("ZBT_CHAIN2", "zbt_chain:\\");
  set_env("ZBT_DRIVE", "D:");
  // An empty value is not an unset one: the prefix vanishes and the rest is taken relative to the
  // current directory.
  set_env("ZBT_EMPTY", "");
  set_env("ZBT_LOOP", "ZBT_LOOP:");
  // Grows by one character a round, from 9 to 25 after 16 rounds, so the depth bound ends it long
  // before the length bound and the answer is STS_NOTENV.
  set_env("ZBT_GROW", "ZBT_GROW:X");
  set_env("ZBT_PING", "ZBT_PONG:");
  set_env("ZBT_PONG", "ZBT_PING:");
  // 303 characters, above kMaxExpandedLength, so the expansion itself fails before any drive is
  // touched.
  set_env("ZBT_LONG", "C:\\" + std::string(300, 'A'));
  // 203 characters pass the expansion alone, but with 60 more the text reaches 263 and is refused
  // there.
  set_env("ZBT_HALF", "C:\\" + std::string(200, 'A'));
  set_env("zbt_lower", "C:\\");  // names are looked up upper-cased
  const ResolveCase cases[] = {
      {"ZBT_SLASH:SUB", RESOLVED_DIRECTORY, "C:\\WORK\\SUB"},
      {"zbt_slash:sub", RESOLVED_DIRECTORY, "C:\\WORK\\SUB"},
      {"ZBT_BARE:SUB", RESOLVED_FILE, "C:\\WORKSUB"},
      {"ZBT_BARE:\\SUB", RESOLVED_DIRECTORY, "C:\\WORK\\SUB"},
      {"ZBT_SLASH:", RESOLVED_DIRECTORY, "C:\\WORK"},
      {"ZBT_CHAIN:", RESOLVED_DIRECTORY, "C:\\WORK\\SUB"},
      {"ZBT_CHAIN2:NEW.TXT", RESOLVED_FILE, "C:\\WORK\\SUB\\NEW.TXT"},
      {"ZBT_DRIVE:OLD", RESOLVED_DIRECTORY, "D:\\DATA\\OLD"},
      {"ZBT_EMPTY:", RESOLVED_DIRECTORY, "C:\\WORK"},
      {"ZBT_EMPTY:SUB", RESOLVED_DIRECTORY, "C:\\WORK\\SUB"},
      {":X", STS_NOTENV, ""},
      {":", STS_NOTENV, ""},
      {"ZBT_UNSET:", STS_NOTENV, ""},
      {"ZBT_UNSET:\\X", STS_NOTENV, ""},
      {"ZBT_LOWER:", STS_NOTENV, ""},
      {"ZBT_LOOP:", STS_NOTENV, ""},
      {"ZBT_GROW:", STS_NOTENV, ""},
      {"ZBT_PING:", STS_NOTENV, ""},
      {"ZBT_LONG:", STS_INVDIRECTORY, ""},
      {"ZBT_HALF:" + std::string(60, 'B'), STS_INVDIRECTORY, ""},
      {"ZBT_HALF:", STS_INVFILE, ""},  // 203 characters: fits the expansion, not the output
  };
  run_table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Resolve, ExpandLogicalNames) {
  set_env("ZBT_A", "ZBT_B:\\X");
  set_env("ZBT_B", "ZBT_C:");
  set_env("ZBT_C", "D:\\DATA");
  std::string out = "keep";
  EXPECT_EQ(STS_NORMAL, expand_logical_names(host_, "zbt_a:\\*.TXT", &out));
  EXPECT_EQ("D:\\DATA\\X\\*.TXT", out);
  EXPECT_EQ(STS_NORMAL, expand_logical_names(host_, "C:\\WORK\\...\\", &out));
  EXPECT_EQ("C:\\WORK\\...\\", out);
  EXPECT_EQ(STS_NORMAL, expand_logical_names(host_, "", &out));
  EXPECT_EQ("", out);
  out = "keep";
  EXPECT_EQ(STS_NOTENV, expand_logical_names(host_, "ZBT_NONE:X", &out));
  EXPECT_EQ("keep", out);
  EXPECT_EQ(STS_INVDIRECTORY, expand_logical_names(host_, std::string(258, 'A').c_str(), &out));
  EXPECT_EQ(STS_NORMAL, expand_logical_names(host_, std::string(257, 'A').c_str(), &out));
}

TEST_F(Resolve, DepthBoundAllowsLongChains) {
  // 16 expansions succeed, a 17th is the bound.
  for (int i = 0; i < kMaxLogicalDepth; ++i) {
    std::string name = "ZBT_N" + std::to_string(i);
    std::string next = i + 1 < kMaxLogicalDepth ? "ZBT_N" + std::to_string(i + 1) + ":" : "C:\\WORK";
    set_env(name.c_str(), next);
  }
  char out[kSpecTextSize] = "";
  EXPECT_EQ(RESOLVED_DIRECTORY, resolve_spec(host_, "ZBT_N0:", out, sizeof out));
  EXPECT_STREQ("C:\\WORK", out);
  set_env("ZBT_TOP", "ZBT_N0:");
  EXPECT_EQ(STS_NOTENV, resolve_spec(host_, "ZBT_TOP:", out, sizeof out));
  expect_unchanged("chains");
}

TEST_F(Resolve, InPlaceAndOutputLimits) {
  char text[kSpecTextSize] = "sub";
  EXPECT_EQ(RESOLVED_DIRECTORY, resolve_spec(host_, text, text, sizeof text));
  EXPECT_STREQ("C:\\WORK\\SUB", text);

  char small[8] = "x";
  EXPECT_EQ(STS_INVDIRECTORY, resolve_spec(host_, "C:\\WORK\\SUB", small, sizeof small));
  EXPECT_STREQ("x", small);
  EXPECT_EQ(STS_INVFILE, resolve_spec(host_, "C:\\WORK\\N.TXT", small, sizeof small));
  EXPECT_EQ(RESOLVED_DIRECTORY, resolve_spec(host_, "C:\\WORK", small, sizeof small));
  EXPECT_STREQ("C:\\WORK", small);
  expect_unchanged("limits");
}

TEST_F(Resolve, ResolvedPathLongerThanRecordIsRefused) {
  // "C:\DEEP" and five levels of 13 make 72 characters; one level more is 85.
  std::string host = "DEEP";
  for (int i = 0; i < 6; ++i) host += "/ABCDEFGHIJK" + std::to_string(i);
  c_.mkdir(host);
  std::string dos = "\\DEEP";
  for (int i = 0; i < 5; ++i) dos += "\\ABCDEFGHIJK" + std::to_string(i);
  char out[kSpecTextSize] = "untouched";
  EXPECT_EQ(RESOLVED_DIRECTORY, resolve_spec(host_, dos.c_str(), out, sizeof out));
  EXPECT_EQ("C:" + dos, out);
  EXPECT_EQ(STS_INVFILE, resolve_spec(host_, (dos + "\\LONGNAME.TXT").c_str(), out, sizeof out));
  EXPECT_EQ(STS_INVDIRECTORY, resolve_spec(host_, (dos + "\\ABCDEFGHIJK5").c_str(), out, sizeof out));
  EXPECT_EQ("C:" + dos, out);
  expect_unchanged("deep");
}

TEST_F(Resolve, ResolveDirTakesNoLogicalNames) {
  char out[kSpecTextSize] = "";
  EXPECT_EQ(RESOLVED_DIRECTORY, resolve_dir(out, sizeof out, "D:\\DATA\\OLD"));
  EXPECT_STREQ("D:\\DATA\\OLD", out);
  // The second character is no colon, so no drive is taken off; the colon is then found with no
  // separator after it, which makes it a bad file name.
  EXPECT_EQ(STS_INVFILE, resolve_dir(out, sizeof out, "ZBT_SLASH:SUB"));
  expect_unchanged("resolve_dir");
}

TEST_F(Resolve, RestoresFromAnotherCurrentDrive) {
  ASSERT_EQ(0, change_to_path("D:\\DATA\\OLD"));
  // The snapshot that expect_unchanged compares with must be taken again after the move, or each
  // case would be reported as a change.
  before_ = drive_state();
  const ResolveCase cases[] = {
      {"C:\\WORK\\SUB\\", RESOLVED_DIRECTORY, "C:\\WORK\\SUB"},
      {"..", RESOLVED_DIRECTORY, "D:\\DATA"},
      {"C:NOSUCH\\X", STS_INVDIRECTORY, ""},
      {"\\", RESOLVED_DIRECTORY, "D:\\"},
      {"C:", RESOLVED_DIRECTORY, "C:\\WORK"},
  };
  run_table(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
