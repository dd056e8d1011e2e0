// The language of every text follows the locale: the first of LC_ALL,
// LC_MESSAGES, LANG that is set; unset, C, POSIX and Japanese keep the
// system's own texts byte for byte, any other locale reads English (with
// the code kept and the refused value named). And --help, -h, --version.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// Sets all four variables in each environment, so none is inherited by accident from the shell
// that starts the tests. nullopt stands for a variable that is not set, which differs from one set
// to an empty string: the table below has a row for an empty LC_ALL that must fall through to
// LANG.
Env locale_env(std::optional<std::string> lc_all, std::optional<std::string> lc_messages,
               std::optional<std::string> lang) {
  return {{"LC_ALL", lc_all}, {"LC_MESSAGES", lc_messages}, {"LANG", lang}, {"LC_CTYPE", std::nullopt}};
}

// Must stay above kEnglishLocales, which copies it: objects at namespace scope in one file are
// initialised in the order they are defined.
const Env kEnglish = locale_env(std::nullopt, std::nullopt, std::string("en_US.UTF-8"));

// Locales that keep the system's own texts, each with its reason.
const std::vector<std::pair<const char*, Env>> kKeepingLocales = {
    {"LC_ALL=C", locale_env(std::string("C"), std::nullopt, std::nullopt)},
    {"nothing set", locale_env(std::nullopt, std::nullopt, std::nullopt)},
    {"LANG=ja_JP.UTF-8", locale_env(std::nullopt, std::nullopt, std::string("ja_JP.UTF-8"))},
    {"LANG=POSIX", locale_env(std::nullopt, std::nullopt, std::string("POSIX"))},
    {"empty LC_ALL, LANG=C.UTF-8", locale_env(std::string(""), std::nullopt, std::string("C.UTF-8"))},
    {"LC_MESSAGES=ja_JP.eucJP before LANG=en_US", locale_env(std::nullopt, std::string("ja_JP.eucJP"),
                                                             std::string("en_US.UTF-8"))},
};

// Locales that read English, installed or not.
const std::vector<std::pair<const char*, Env>> kEnglishLocales = {
    {"LANG=en_US.UTF-8", kEnglish},
    {"LANG=de_DE.UTF-8", locale_env(std::nullopt, std::nullopt, std::string("de_DE.UTF-8"))},
    {"LC_MESSAGES=en_GB before LANG=ja_JP", locale_env(std::nullopt, std::string("en_GB"),
                                                       std::string("ja_JP.UTF-8"))},
    {"LC_ALL=fr_FR@euro", locale_env(std::string("fr_FR@euro"), std::nullopt, std::string("C"))},
};

// Walks the text one sequence at a time and checks lead and continuation bytes, not which
// characters they spell. An empty text passes.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length. 0xE6 >> 4 is 14, so a sequence of 3 starts
    // there; 0x93, a common first byte in code page 932, matches no pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Checking the length here keeps s[i + k] below inside the string when the text ends in the
    // middle of a sequence.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// The loop variable has to be unsigned: where char is signed, a byte such as 0x83 would be
// negative and never reach 0x80.
bool has_non_ascii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return true;
  }
  return false;
}

// Hidden files count too, only the two dot entries are dropped. The names come in readdir order,
// and a folder that cannot be opened gives an empty list.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// One command line and what its message must hold. The tests print args[0] in their traces, so
// args needs at least one element.
struct MessageCase {
  const char* program;
  std::vector<std::string> args;
  // Searched as a substring, so it may be only part of the code: "%KOLP-E-" accepts whichever code
  // follows, and "-E-NOTOPEND, " leaves open what stands before it.
  const char* code;   // kept in both languages
  const char* value;  // what the English text names
};

// Every message that a command line alone can bring out, in each program.
const std::vector<MessageCase> kMessageCases = {
    {"zarbel", {"/FOO"}, "%ZARBEL-E-INVOPT, ", "/FOO"},
    {"zarbel", {"/home/me/project"}, "%ZARBEL-E-INVOPT, ", "/home"},
    {"zarbel", {"/NOLHA"}, "%ZARBEL-E-NONEGAOPT, ", "/NOLHA"},
    {"zarbel", {"/LHA"}, "%ZARBEL-E-ABSENT, ", "/LHA"},
    {"zarbel", {"/EXEC=1"}, "%ZARBEL-E-NONEVALUE, ", "/EXEC=1"},
    {"zarbel", {"/S"}, "%ZARBEL-E-AMBOPT, ", "/S"},
    {"zarbel", {"/SINCE=99-13-01"}, "%ZARBEL-E-INVTIME, ", "/SINCE=99-13-01"},
    {"zarbel", {"/SORT=FOO"}, "%ZARBEL-E-INVVALUE, ", "/SORT=FOO"},
    {"zarbel", {"/EXCLUDE"}, "%ZARBEL-E-ABSENT, ", "/EXCLUDE"},
    {"zarbel", {"A", "B", "C", "D"}, "%ZARBEL-E-SYNTAX, ", "D"},
    {"zarbel", {"C:\\NO_SUCH_DIR_24\\"}, "%ZARBEL-E-INVDIRECTORY, ", "C:\\NO_SUCH_DIR_24\\"},
    {"zarbel", {"NOPE24:\\X\\"}, "%ZARBEL-E-NOTENV, ", "NOPE24"},
    {"zarbel", {"C:\\", "C:\\*.LZH"}, "%ZARBEL-E-NOTWILD, ", "C:\\*.LZH"},
    {"zarbel", {"@NO_SUCH_FILE_24"}, "-E-NOTOPEND, ", "NO_SUCH_FILE_24"},
    {"KOLP.EXE", {"/FOO"}, "%KOLP-E-INVOPT, ", "/FOO"},
    {"KOLP.EXE", {"/SINCE=99-13-01"}, "%KOLP-E-INVTIME, ", "99-13-01"},
    {"KOLP.EXE", {"C:\\NO_SUCH_DIR_24\\"}, "%KOLP-E-", "C:\\NO_SUCH_DIR_24\\"},
    {"KOLP.EXE", {"NOPE24:\\X"}, "%KOLP-E-NOTENV, ", "NOPE24"},
    {"LHA.EXE", {"q"}, "LHA: error: ", "\"q\""},
    {"LHA.EXE", {"l", "NO_SUCH_24"}, "LHA: error: ", "NO_SUCH_24.LZH"},
};

// gtest builds a new fixture for each test, so tree_ starts fresh in each, while the runs within
// one test share it.
class LanguageTest : public testing::Test {
 protected:
  testutil::ProgramResult run(const MessageCase& c, const Env& env) {
    testutil::ProgramOptions o;
    o.cwd = tree_.path();
    o.env = env;
    // Has to come after the assignment of env, which replaces the whole map.
    o.env["TMP"] = tree_.path();
    std::vector<std::string> argv = {testutil::bin_path(c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    return testutil::run_program(argv, o);
  }
  testutil::TempTree tree_;
};

// Crosses the 20 cases with the 4 English locales, 80 runs in all.
TEST_F(LanguageTest, EnglishNamesTheValueAndKeepsTheCode) {
  for (const MessageCase& c : kMessageCases) {
    for (const auto& [why, env] : kEnglishLocales) {
      SCOPED_TRACE(std::string(c.program) + " " + c.args[0] + " under " + why);
      testutil::ProgramResult r = run(c, env);
      EXPECT_NE(r.exit_code, 0);
      // The two streams are joined, so this test does not mind which of them carries the message;
      // the next test does look for the code on standard error.
      const std::string text = r.out + r.err;
      EXPECT_NE(text.find(c.code), std::string::npos) << text;
      EXPECT_NE(text.find(c.value), std::string::npos) << text;
      // The arguments in the table are plain ASCII, so a high byte here can only come from text
      // that was not turned into English.
      EXPECT_FALSE(has_non_ascii(text)) << text;
    }
  }
}

// Compares runs with each other: one reference and six keeping locales for each case. It shows
// that they agree, while the exact stored bytes are pinned for one message in the next test.
TEST_F(LanguageTest, OtherLocalesKeepTheBytesOfTheSystemTexts) {
  for (const MessageCase& c : kMessageCases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    // The runs of the existing tests (LC_ALL=C.UTF-8) are the reference.
    testutil::ProgramResult want = run(c, locale_env(std::string("C.UTF-8"), std::nullopt, std::nullopt));
    // Without this check a reference that lacks the message would still equal the other runs, and
    // the test would pass on nothing.
    EXPECT_NE(want.err.find(c.code), std::string::npos) << want.err;
    for (const auto& [why, env] : kKeepingLocales) {
      testutil::ProgramResult r = run(c, env);
      EXPECT_EQ(r.err, want.err) << why;
      EXPECT_EQ(r.out, want.out) << why;
      EXPECT_EQ(r.exit_code, want.exit_code) << why;
    }
  }
}

TEST_F(LanguageTest, ZarbelSpeaksJapaneseOnlyWhereTheLocaleKeepsIt) {
  const MessageCase c = {"zarbel", {"/FOO"}, "%ZARBEL-E-INVOPT, ", "/FOO"};
  // "オプションがありません。" as stored, code page 932.
  const std::string stored = "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";
  // Element 0 of the table is LC_ALL=C, and the help tests pick it by index too, so a new row
  // belongs further down. The whole of standard error is compared, line feed included.
  EXPECT_EQ(run(c, kKeepingLocales[0].second).err, "%ZARBEL-E-INVOPT, " + stored + "\n");
  EXPECT_EQ(run(c, kEnglish).err, "%ZARBEL-E-INVOPT, no such option: /FOO; --help lists the options "
                                  "(a path is written 'C:\\HOME\\ME', never with /)\n");
}

TEST_F(LanguageTest, AJapaneseNameInAnEnglishMessageIsUtf8InAPipe) {
  const std::string nihon = "\xe6\x97\xa5\xe6\x9c\xac";  // 日本, typed in UTF-8
  const MessageCase c = {"zarbel", {"C:\\" + nihon + "24\\"}, "%ZARBEL-E-INVDIRECTORY, ", ""};
  testutil::ProgramResult r = run(c, kEnglish);
  // The name must come back in the very bytes it was typed in, not in code page 932.
  EXPECT_NE(r.err.find("C:\\" + nihon + "24\\"), std::string::npos) << r.err;
  // Looks at the whole message, so that no part of it is in another encoding: the same name in
  // code page 932 begins with 0x93, which valid_utf8 refuses at once.
  EXPECT_TRUE(valid_utf8(r.err)) << r.err;
}

TEST_F(LanguageTest, TheHelpScreenFollowsTheLocale) {
  const MessageCase help = {"zarbel", {"/HELP"}, "", ""};
  testutil::ProgramResult english = run(help, kEnglish);
  // /HELP exits 1, unlike --help, which a later test expects to exit 0 with the same screen.
  EXPECT_EQ(english.exit_code, 1);
  // rfind with position 0 matches at the very start only, so nothing may be printed ahead of the
  // version line.
  EXPECT_EQ(english.out.rfind("ZARBEL Version 1.2\n", 0), 0u);
  EXPECT_FALSE(has_non_ascii(english.out));
  for (const char* option : {"/SORT", "/[NO]RECURSE", "/BEFORE", "/SINCE", "/EXCLUDE", "/[NO]XDIR", "/LHA="}) {
    EXPECT_NE(english.out.find(option), std::string::npos) << option;
  }
  // Misspellings must not be carried over into the English screen, though the system's own screen
  // keeps /BRFORE, as asserted below.
  for (const char* wrong : {"/BRFORE", "/RECURSIVE"}) EXPECT_EQ(english.out.find(wrong), std::string::npos);
  testutil::ProgramResult own = run(help, kKeepingLocales[0].second);
  EXPECT_EQ(own.exit_code, 1);
  EXPECT_NE(own.out.find("/BRFORE"), std::string::npos);  // the system's own screen, as it stands
  for (const auto& [why, env] : kKeepingLocales) EXPECT_EQ(run(help, env).out, own.out) << why;
}

// Three programs, three words and two locales give 18 runs, each in a new empty folder, so a file
// found afterwards was made by that very run.
TEST_F(LanguageTest, HelpAndVersionAloneAnswerAndTouchNothing) {
  for (const char* program : {"zarbel", "KOLP.EXE", "LHA.EXE"}) {
    for (const char* word : {"--help", "-h", "--version"}) {
      for (const Env& env : {kEnglish, kKeepingLocales[0].second}) {
        SCOPED_TRACE(std::string(program) + " " + word);
        testutil::TempTree empty;
        testutil::ProgramOptions o;
        o.cwd = empty.path();
        o.env = env;
        o.env["TMP"] = std::nullopt;  // the work folder would be the current one
        testutil::ProgramResult r = testutil::run_program({testutil::bin_path(program), word}, o);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(entries(empty.path()).empty());
        if (std::string(word) == "--version") {
          // The same line is expected under both locales, and it repeats the program's name as it
          // is called: "zarbel 1.2", not the "ZARBEL Version 1.2" of the help screen.
          EXPECT_EQ(r.out, std::string(program) + " 1.2\n");
        } else {
          EXPECT_GT(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;
        }
      }
    }
  }
  // zarbel's usage is its help screen, in the user's language.
  testutil::ProgramOptions o;
  o.cwd = tree_.path();
  o.env = kKeepingLocales[0].second;
  // Only standard output is compared, since the exit codes differ: 0 for --help and 1 for /HELP.
  EXPECT_EQ(testutil::run_program({testutil::bin_path("zarbel"), "--help"}, o).out,
            testutil::run_program({testutil::bin_path("zarbel"), "/HELP"}, o).out);
}

// The help words count only when they stand alone. With a second argument each program treats them
// as ordinary input and fails in its own way: LHA.EXE with exit code 2, zarbel with 1.
TEST_F(LanguageTest, HelpWordsWithOtherArgumentsKeepTheirMeaning) {
  // KOLP.EXE looks for a start named --help; LHA.EXE has no such command.
  MessageCase kolp = {"KOLP.EXE", {"--help", "/BAT"}, "", ""};
  testutil::ProgramResult r = run(kolp, kEnglish);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(r.out.find("usage"), std::string::npos) << r.out;
  MessageCase lha = {"LHA.EXE", {"--help", "X"}, "", ""};
  r = run(lha, kEnglish);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("unknown command \"--help\""), std::string::npos) << r.err;
  MessageCase zarbel = {"zarbel", {"--version", "/FOO"}, "", ""};
  r = run(zarbel, kEnglish);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("INVOPT"), std::string::npos) << r.err;
}

}  // namespace
