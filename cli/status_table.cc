/*
 * Holds the message texts for the status codes in two tables and finds the entry for a code. Each
 * row gives the code, the system's own text, the severity letter and the English form; both texts
 * start with the ident and end with a newline, so the printing code adds neither. Braces in an
 * English form enclose the part that is dropped when no value is known. The compile-time checks
 * below cover both tables. The 512 in the STS_OVER text is typed by hand and equals kCliTextMax,
 * so the two must change together.
 */
#include "cli/status_table.h"

#include "cli/text_check.h"

// The hints name the real forms: options as the parser takes them, DOS paths
// quoted for the shell, since an unquoted one loses its backslashes there.
constexpr MessageEntry MESSAGE_TABLE_A[] = {
    {STS_SYNTAX, "SYNTAX, 区切り記号の指定が正しくない。\n", "E",
     "SYNTAX, the command cannot be read{ at \"%s\"}; write options as /NAME, /NAME=VALUE or "
     "/NAME=(V1,V2), and quote a parameter that holds blanks\n"},
    {STS_OVER, "OVER, 作業域が確保できません。\n", "F",
     "OVER, out of working space: the command text may hold at most 512 characters; shorten it\n"},
    {STS_AMBOPT, "AMBOPT, オプション（値）が一意ではありません。\n", "E",
     "AMBOPT, the name is ambiguous{: %s}; type more letters of it\n"},
    {STS_INVOPT, "INVOPT, オプションがありません。\n", "E",
     "INVOPT, no such option{: %s}; --help lists the options (a path is written "
     "'C:\\HOME\\ME', never with /)\n"},
    {STS_INVTIME, "INVTIME, 時間指定が正しくありません。\n", "E",
     "INVTIME, not a date{: %s}; write YY-MM-DD (an empty field keeps today's), TODAY, "
     "YESTERDAY or TOMORROW\n"},
    {STS_NONEGAOPT, "NONEGAOPT, ＮＯオプションは指定プションは指定できません。\n", "E",
     "NONEGAOPT, this option has no NO form{: %s}; write it without NO\n"},
    {STS_NONEGVALUE, "NONEGVALUE, オプションに値は、指定できません。\n", "E",
     "NONEGVALUE, this option takes no value{: %s}; leave out the \"=\" and what follows\n"},
    {STS_INVVALUE, "INVVALUE, オプションの値が、正しくありません。\n", "E",
     "INVVALUE, the value is not valid{: %s}; --help lists the values each option takes\n"},
    {STS_NOPARAM, "NOPARAM, パラメータがありません。\n", "E",
     "NOPARAM, a parameter is missing{: %s}; --help shows the command line\n"},
    {STS_INVDRIVE, "INVDRIVE, ドライブの指定が正しくありません。\n", "E",
     "INVDRIVE, no such drive{: %s}; use C: (the host's root) or a drive that DOSDRIVES maps\n"},
    {STS_FNF, "FNF, ファイル( %s )が見つかりません。\n", "W",
     "FNF, file not found{: %s}; check the name and the current directory\n"},
};
// Taken from the array, 11 rows here, so an added row is searched without further edits.
const uint16_t MESSAGE_TABLE_A_COUNT = sizeof(MESSAGE_TABLE_A) / sizeof(MESSAGE_TABLE_A[0]);

constexpr MessageEntry MESSAGE_TABLE_B[] = {
    {STS_NONEVALUE, "NONEVALUE, 値がみつかりません。\n", "E",
     "NONEVALUE, this option takes no value{: %s}; leave out the \"=\" and what follows\n"},
    {STS_NOTDELETED, "NOTDELETED, ファイル( %s )が削除できません。\n", "W",
     "NOTDELETED, file not deleted{: %s}; check the permissions of its directory\n"},
    {STS_DELETED, "DELETED, ファイル( %s )を削除しました。\n", "I", "DELETED, file deleted{: %s}\n"},
    {STS_NOTENV, "NOTENV, 環境変数( %s )がみつかりません。\n", "E",
     "NOTENV, the logical name is not set{: %s}; set an environment variable of that name to a "
     "DOS path (export TMP='C:\\TMP'), or write the path in full\n"},
    {STS_NOTWILD, "NOTWILD, ファイル名( %s ) にはワイルドカードは使用できません。\n", "E",
     "NOTWILD, no wildcards in this name{: %s}; name one file\n"},
    {STS_NOTOPEND, "NOTOPEND, ファイル名( %s) がオープンできませんでした。\n", "E",
     "NOTOPEND, cannot open the file{: %s}; check that it exists and can be read\n"},
    {STS_ABSENT, "ABSENT, キーワード( %s ) の指定が正しくありません。\n", "E",
     "ABSENT, a value is missing{ for /%s}; write the option as /NAME=VALUE\n"},
    {STS_DIRDELETED, "DIRDELETED, ディレクトリィ( %s )を削除しました。\n", "I",
     "DIRDELETED, directory deleted{: %s}\n"},
    {STS_INVDIRECTORY, "INVDIRECTORY,  ディレクトリィの指定が正しくありません。\n", "E",
     "INVDIRECTORY, not a directory that can be used{: %s}; check that it exists, and quote a "
     "DOS path in the shell: 'C:\\HOME\\ME\\'\n"},
    {STS_INVFILE, "INVFILE,  ファイル名の指定が正しくありません。\n", "E",
     "INVFILE, not a file name that can be used{: %s}; a DOS name has at most 8 characters and "
     "an extension of 3; if it was a DOS path, the shell ate the backslashes: quote the path, "
     "'C:\\HOME\\ME\\X'\n"},
    {STS_IGNORE, "IGNORE, (%s) は、(%s)と同時に指定できない。\n", "W",
     "IGNORE, {%s }cannot be given together with{ %s}; it is ignored\n"},
    {STS_ASSUMED, "ASSUMED, オプション(%s) が指定されたものと仮定する。\n", "I",
     "ASSUMED, taken as given: option{ %s}\n"},
    {STS_NOT_COPY, "NOT_COPY, 再帰コピーが発生する。オプション(%s)を無視する。\n", "W",
     "NOT_COPY, this would copy a directory into itself: option{ %s} is ignored\n"},
    {STS_NOT_CRE_DIRECTORY, "NOT_CRE_DIRECTORY,  ディレクトリィ(%s)が作成できませんでした。\n", "E",
     "NOT_CRE_DIRECTORY, cannot create the directory{: %s}; check the permissions of its parent\n"},
};
const uint16_t MESSAGE_TABLE_B_COUNT = sizeof(MESSAGE_TABLE_B) / sizeof(MESSAGE_TABLE_B[0]);

namespace {

// N is deduced from the array itself, so the loop covers the whole table. It has to be constexpr,
// as must the tables, because the static_asserts below evaluate it during compilation.
template <size_t N>
constexpr bool all_english(const MessageEntry (&table)[N]) {
  for (const MessageEntry& e : table) {
    // One row that does not fit fails the whole table; the assertion's message does not say which
    // row it was.
    if (!english_form_fits(e.text, e.english)) return false;
  }
  return true;
}

static_assert(all_english(MESSAGE_TABLE_A), "a status message lacks its English form");
// Each table needs its own assertion, and so would a further one.
static_assert(all_english(MESSAGE_TABLE_B), "a status message lacks its English form");

}  // namespace

// Returns a pointer into a static table, valid for the whole run and not to be freed, or null for
// a code without a row. STS_NORMAL, STS_PRESENT, STS_COMMA, STS_DEFAULTED, STS_CONCAT and
// STS_NEGATED have none, so callers must check.
const MessageEntry* find_message(StatusCode code) {
  // Table B is searched first. No code stands in both tables, so the order does not affect the
  // result now; a code added to both would be answered from B.
  for (uint16_t i = 0; i < MESSAGE_TABLE_B_COUNT; ++i) {
    if (MESSAGE_TABLE_B[i].code == code) return &MESSAGE_TABLE_B[i];
  }
  for (uint16_t i = 0; i < MESSAGE_TABLE_A_COUNT; ++i) {
    if (MESSAGE_TABLE_A[i].code == code) return &MESSAGE_TABLE_A[i];
  }
  return nullptr;
}
