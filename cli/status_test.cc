/*
 * Pins the exact text of status lines, first in the system's own cp932 wording, then in English.
 * Expected lines are written in UTF-8 and pass through sj before the comparison; a few are spelled
 * as raw bytes instead. The checks over whole tables read the entries directly, so a new entry is
 * covered without a new case, but the counts in Coverage must be raised with it. The language
 * setting outlives a single call: tests expect the system's texts unless an EnglishScope is alive,
 * and its destructor has to restore them before the next test runs.
 */
#include "cli/status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cli/status_table.h"
#include "cli/message_format.h"
#include "common/cp932.h"
#include "platform/console.h"
#include "tests/testutil/console_setup.h"

namespace {

// Expected lines are written in UTF-8 here and compared as cp932 bytes.
std::string sj(const std::string& utf8) {
  std::string out;
  // EXPECT records a failed conversion and carries on, so the caller still compares against
  // whatever out holds.
  EXPECT_TRUE(utf8_to_cp932(utf8, &out)) << utf8;
  return out;
}

// Expected bytes are written by hand here, so a mistake in the conversion that sj relies on cannot
// cancel itself out.
TEST(StatusLine, SyntaxBytes) {
  const std::string expected =
      "%ZARBEL-E-SYNTAX, "
      "\x8b\xe6\x90\xd8\x82\xe8\x8b\x4c\x8d\x86\x82\xcc\x8e\x77\x92\xe8"
      "\x82\xaa\x90\xb3\x82\xb5\x82\xad\x82\xc8\x82\xa2\x81\x42\n";
  EXPECT_EQ(status_line(STS_SYNTAX, "ZARBEL", 0), expected);
}

struct LineCase {
  StatusCode code;
  // Null drops the whole "%ZARBEL-E-" prefix, severity included, and the line starts at the ident.
  const char* facility;
  // With 0 the arguments are ignored and a "%s" in the text is printed as it stands; the two
  // STS_FNF rows show both settings.
  int has_args;
  const char* arg1;
  const char* arg2;
  const char* expected_utf8;
};

// A code without an entry gives the NOMESSAGE line with severity F and the code in decimal: 0x2000
// appears as 8192. Such a line ignores the arguments, as the STS_NORMAL row shows.
const LineCase kLineCases[] = {
    {STS_NOTOPEND, "ZARBEL", 1, "X.INI", nullptr,
     "%ZARBEL-E-NOTOPEND, ファイル名( X.INI) がオープンできませんでした。\n"},
    {STS_CONCAT, "ZARBEL", 0, nullptr, nullptr, "%ZARBEL-F-NOMESSAGE, No Message : Sts : 4106\n"},
    {STS_NORMAL, "ZARBEL", 1, "ignored", nullptr, "%ZARBEL-F-NOMESSAGE, No Message : Sts : 4097\n"},
    {0x2000, "ZARBEL", 0, nullptr, nullptr, "%ZARBEL-F-NOMESSAGE, No Message : Sts : 8192\n"},
    {STS_SYNTAX, nullptr, 0, nullptr, nullptr, "SYNTAX, 区切り記号の指定が正しくない。\n"},
    {STS_FNF, "ZARBEL", 0, "A.TXT", nullptr, "%ZARBEL-W-FNF, ファイル( %s )が見つかりません。\n"},
    {STS_FNF, "ZARBEL", 1, "A.TXT", nullptr, "%ZARBEL-W-FNF, ファイル( A.TXT )が見つかりません。\n"},
    {STS_IGNORE, "ZARBEL", 1, "/KEEP", "/DELETE",
     "%ZARBEL-W-IGNORE, (/KEEP) は、(/DELETE)と同時に指定できない。\n"},
    {STS_INVFILE, "ZARBEL", 0, nullptr, nullptr,
     "%ZARBEL-E-INVFILE,  ファイル名の指定が正しくありません。\n"},
    {STS_INVDIRECTORY, "ZARBEL", 0, nullptr, nullptr,
     "%ZARBEL-E-INVDIRECTORY,  ディレクトリィの指定が正しくありません。\n"},
    {STS_NOT_CRE_DIRECTORY, "ZARBEL", 1, "C:\\W", nullptr,
     "%ZARBEL-E-NOT_CRE_DIRECTORY,  ディレクトリィ(C:\\W)が作成できませんでした。\n"},
    {STS_OVER, "ZARBEL", 0, nullptr, nullptr, "%ZARBEL-F-OVER, 作業域が確保できません。\n"},
    {STS_AMBOPT, "ZARBEL", 0, nullptr, nullptr,
     "%ZARBEL-E-AMBOPT, オプション（値）が一意ではありません。\n"},
    {STS_NONEGAOPT, "ZARBEL", 0, nullptr, nullptr,
     "%ZARBEL-E-NONEGAOPT, ＮＯオプションは指定プションは指定できません。\n"},
    {STS_ABSENT, "ZARBEL", 0, nullptr, nullptr,
     "%ZARBEL-E-ABSENT, キーワード( %s ) の指定が正しくありません。\n"},
    {STS_DELETED, "LHA", 1, "_LHA_.RES", nullptr,
     "%LHA-I-DELETED, ファイル( _LHA_.RES )を削除しました。\n"},
    // An argument is copied, not read as a format.
    {STS_NOTENV, "ZARBEL", 1, "%s%d", nullptr, "%ZARBEL-E-NOTENV, 環境変数( %s%d )がみつかりません。\n"},
    // A missing argument gives nothing.
    {STS_IGNORE, "ZARBEL", 1, "A", nullptr, "%ZARBEL-W-IGNORE, (A) は、()と同時に指定できない。\n"},
};

TEST(StatusLine, Cases) {
  for (const LineCase& c : kLineCases) {
    // status_line already returns cp932, so only the expected side is converted. The arguments in
    // the table are ASCII and read the same in both encodings.
    EXPECT_EQ(status_line(c.code, c.facility, c.has_args, c.arg1, c.arg2), sj(c.expected_utf8))
        << c.expected_utf8;
  }
}

TEST(StatusLine, LongArgumentIsNeverCut) {
  // A path of cp932 characters far beyond one 182-byte line.
  std::string arg;
  // Each round adds one double-byte character, so the argument reaches 200 bytes and passes 182 on
  // its own, before the fixed text is counted.
  for (int i = 0; i < 100; ++i) arg += sj("漢");
  std::string line = status_line(STS_FNF, "ZARBEL", 1, arg.c_str());
  EXPECT_EQ(line, sj("%ZARBEL-W-FNF, ファイル( ") + arg + sj(" )が見つかりません。\n"));
}

// Goes below the table lookup to fix the format rules: flag 0 leaves "%s" alone, "%%" becomes one
// percent sign, and a null facility removes the prefix.
TEST(StatusLine, FormatStatusLineDirect) {
  EXPECT_EQ(format_status_line("F", "W", "X, (%s)(%s)\n", 1, "a", "b"), "%F-W-X, (a)(b)\n");
  EXPECT_EQ(format_status_line("F", "W", "X, (%s)\n", 0, "a"), "%F-W-X, (%s)\n");
  EXPECT_EQ(format_status_line(nullptr, "W", "X, 100%%\n", 1), "X, 100%\n");
  // The trail byte 0x5C of a double-byte character is no escape or placeholder start.
  EXPECT_EQ(format_status_line(nullptr, "E", "\x95\x5c%s\n", 1, "z"), "\x95\x5cz\n");
}

TEST(MessageTables, Coverage) {
  EXPECT_EQ(MESSAGE_TABLE_A_COUNT, 11);
  EXPECT_EQ(MESSAGE_TABLE_B_COUNT, 14);
  std::set<StatusCode> codes;
  for (uint16_t i = 0; i < MESSAGE_TABLE_A_COUNT; ++i) codes.insert(MESSAGE_TABLE_A[i].code);
  for (uint16_t i = 0; i < MESSAGE_TABLE_B_COUNT; ++i) codes.insert(MESSAGE_TABLE_B[i].code);
  // 11 + 14 = 25 distinct codes also rules out a duplicate inside either table, which find_message
  // could never return.
  EXPECT_EQ(codes.size(), 25u);  // no value in both tables
  // These codes have no text on purpose; giving one an entry would replace its NOMESSAGE line,
  // which other tests here expect.
  for (StatusCode c : {STS_NORMAL, STS_PRESENT, STS_COMMA, STS_DEFAULTED, STS_CONCAT, STS_NEGATED}) {
    EXPECT_EQ(find_message(c), nullptr) << c;
  }
  // The range spans 31 values, more than there are entries, so a value without one is skipped and
  // not counted as a failure.
  for (StatusCode c = 0x1001; c <= 0x101F; ++c) {
    const MessageEntry* e = find_message(c);
    if (e == nullptr) continue;
    std::string text = e->text;
    // This has to be fatal, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << c;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << c;  // exactly one line end
    EXPECT_EQ(std::string(e->severity).size(), 1u);
  }
  EXPECT_STREQ(find_message(STS_FNF)->severity, "W");
  EXPECT_STREQ(find_message(STS_OVER)->severity, "F");
  EXPECT_STREQ(find_message(STS_ASSUMED)->severity, "I");
}

TEST(ReportStatus, WritesOneLineToStderr) {
  // Both reports fall inside one capture, so the comparison also proves their order and that
  // nothing is printed between them.
  testing::internal::CaptureStderr();
  report_status(STS_NOTOPEND, "ZARBEL", 1, "X.INI");
  report_status(STS_NORMAL, "ZARBEL", 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, sj("%ZARBEL-E-NOTOPEND, ファイル名( X.INI) がオープンできませんでした。\n"
                    "%ZARBEL-F-NOMESSAGE, No Message : Sts : 4097\n"));
}

// Checks the line as a separate process leaves it on stderr. The anchors in the pattern reject
// extra output before or after it, and the explicit exit is needed because a death test fails if
// its statement simply returns.
TEST(ReportStatusDeathTest, ChildProcessLineOnStderr) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        report_status(STS_CONCAT, "ZARBEL", 0);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^%ZARBEL-F-NOMESSAGE, No Message : Sts : 4106\n$");
}

}  // namespace

namespace {

// Every entry of both tables, for the checks that cover all of them.
std::vector<const MessageEntry*> all_entries() {
  // The pointers stay valid after the return because the tables have static storage.
  std::vector<const MessageEntry*> all;
  for (uint16_t i = 0; i < MESSAGE_TABLE_A_COUNT; ++i) all.push_back(&MESSAGE_TABLE_A[i]);
  for (uint16_t i = 0; i < MESSAGE_TABLE_B_COUNT; ++i) all.push_back(&MESSAGE_TABLE_B[i]);
  return all;
}

bool is_ascii(const std::string& s) {
  // Reading through unsigned char matters: where char is signed, bytes from 0x80 up would be
  // negative and pass the test below.
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Switches to English for the enclosing block, and back even when an ASSERT leaves the test early.
// The destructor sets false and does not restore an earlier value, so scopes must not be nested.
struct EnglishScope {
  EnglishScope() { testutil::console_language(true); }
  ~EnglishScope() { testutil::console_language(false); }
};

}  // namespace

TEST(StatusEnglish, NoEntryLacksItsEnglishForm) {
  for (const MessageEntry* e : all_entries()) {
    SCOPED_TRACE(e->text);
    // Fatal, since building a std::string from a null pointer below would be undefined.
    ASSERT_NE(e->english, nullptr);
    const std::string native = e->text, english = e->english;
    const std::string ident = native.substr(0, native.find(','));
    // The English form must open with the same ident: a native text starting "FNF," needs an
    // English one starting "FNF, ". The added 2 covers the comma and the space.
    EXPECT_EQ(english.compare(0, ident.size() + 2, ident + ", "), 0) << english;
    EXPECT_TRUE(is_ascii(english));
    EXPECT_EQ(english.back(), '\n');
    // OVER concerns the whole text, which is too long to repeat.
    if (e->code != STS_OVER) {
      EXPECT_NE(english.find("%s"), std::string::npos) << "names no value";
    }
  }
}

TEST(StatusEnglish, NamesTheValueAndKeepsTheCode) {
  EnglishScope english;
  // What is left of C:\home\me\x once a shell has removed the backslashes. It is ASCII, so the
  // is_ascii check below judges the message and not the value.
  const char* value = "C:homemex";
  for (const MessageEntry* e : all_entries()) {
    SCOPED_TRACE(e->text);
    const std::string ident = std::string(e->text).substr(0, std::string(e->text).find(','));
    const std::string prefix = std::string("%ZARBEL-") + e->severity + "-" + ident + ", ";
    std::string with = status_line(e->code, "ZARBEL", 1, value, "/KEEP");
    EXPECT_EQ(with.compare(0, prefix.size(), prefix), 0) << with;
    if (e->code != STS_OVER) {
      EXPECT_NE(with.find(value), std::string::npos) << with;
    }
    EXPECT_TRUE(is_ascii(with));
    // The value is passed although the flag is 0, to prove that the flag alone decides. Unlike the
    // system's texts, the English line must then show no raw "%s" or brace.
    std::string without = status_line(e->code, "ZARBEL", 0, value);
    EXPECT_EQ(without.compare(0, prefix.size(), prefix), 0) << without;
    EXPECT_EQ(without.find(value), std::string::npos) << "flag 0 names nothing: " << without;
    for (const char* mark : {"%s", "{", "}"}) EXPECT_EQ(without.find(mark), std::string::npos) << without;
    EXPECT_EQ(std::count(with.begin(), with.end(), '\n'), 1);
  }
}

TEST(StatusEnglish, ShellEatenBackslashesAreExplained) {
  EnglishScope english;
  // The doubled backslashes are C++ escapes; the printed advice holds single ones.
  EXPECT_EQ(status_line(STS_INVFILE, "ZARBEL", 1, "C:homemex"),
            "%ZARBEL-E-INVFILE, not a file name that can be used: C:homemex; a DOS name has at most 8 "
            "characters and an extension of 3; if it was a DOS path, the shell ate the backslashes: quote the path, 'C:\\HOME\\ME\\X'\n");
  EXPECT_EQ(status_line(STS_IGNORE, "ZARBEL", 1, "/KEEP", "/DELETE"),
            "%ZARBEL-W-IGNORE, /KEEP cannot be given together with /DELETE; it is ignored\n");
}

// In the system's language report_status_naming must print just what flag 0 gives, leaving the
// name out; only English output shows it. The EnglishScope therefore has to start after the loop.
TEST(StatusEnglish, NamingReportKeepsTheSystemTextsByteForByte) {
  for (const MessageEntry* e : all_entries()) {
    testing::internal::CaptureStderr();
    report_status_naming(e->code, "ZARBEL", "/FOO");
    const std::string named = testing::internal::GetCapturedStderr();
    EXPECT_EQ(named, status_line(e->code, "ZARBEL", 0)) << e->text;
    EXPECT_EQ(named.find("/FOO"), std::string::npos);
  }
  EnglishScope english;
  testing::internal::CaptureStderr();
  report_status_naming(STS_INVOPT, "KOLP", "/FOO");
  // rfind with position 0 can match only at the start, so this is a prefix test and leaves the
  // wording after the semicolon free.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("%KOLP-E-INVOPT, no such option: /FOO;", 0), 0u);
}

TEST(StatusEnglish, WithoutAnEntryTheLineIsTheSame) {
  EnglishScope english;
  EXPECT_EQ(status_line(STS_CONCAT, "ZARBEL", 0), "%ZARBEL-F-NOMESSAGE, No Message : Sts : 4106\n");
}

// Null and empty arguments both count as unknown and remove their braced part. Arguments keep
// their position: in "{%s }with{ %s}" with null and "B", the first part vanishes and the second
// still takes "B", giving "with B". Other conversions such as "%d" are copied unchanged.
TEST(FillEnglish, PartsInBracesNeedTheirValue) {
  struct Case {
    const char* format;
    const char* arg1;
    const char* arg2;
    const char* want;
  } cases[] = {
      {"no such option{: %s}; x\n", "/FOO", nullptr, "no such option: /FOO; x\n"},
      {"no such option{: %s}; x\n", nullptr, nullptr, "no such option; x\n"},
      {"no such option{: %s}; x\n", "", nullptr, "no such option; x\n"},
      {"{%s }with{ %s}", "A", nullptr, "A with"},
      {"{%s }with{ %s}", nullptr, "B", "with B"},
      {"%s and %s, 100%%", "a", "b", "a and b, 100%"},
      {"kept: %d", "a", nullptr, "kept: %d"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_english(c.format, c.arg1, c.arg2), c.want) << c.format;
}
