#include "driver/help_screen.h"

#include <string>

#include "cli/message_format.h"
#include "common/cp932.h"
#include "driver/run_settings.h"
#include "platform/console.h"

// The blanks between the columns are partly ideographic spaces (U+3000), and
// the short katakana are the half-width forms: both are part of the screen.
const char* const HELP_LINES[kHelpLineCount] = {
    "%s Version %s",
    "ZARBEL ユーザ環境バックアップ書庫作成",
    "使用法: ZARBEL [/ｵﾌﾟｼｮﾝ [/ｵﾌﾟｼｮﾝ ...] ] 開始ﾃﾞｨﾚｸﾄﾘｨ [ｱｰｶｲﾌﾞ名] [ﾚｽﾎﾟﾝｽ名]",
    "\t開始ﾃﾞｨﾚｸﾄﾘｨ : ﾊﾞｯｸｱｯﾌﾟ開始ﾃﾞｨﾚｸﾄﾚｨ名",
    "\tｱｰｶｲﾌﾞ名 : ｱｰｶｲﾌﾞ書庫名　(省略時 : UPDATE.LZH)",
    "\tﾚｽﾎﾟﾝｽ名 : LHAのﾚｽﾎﾟﾝｽﾌｧｲﾙ名 (省略時 : 環境変数TMP:_LHA_.RES)",
    "",
    " ＜実行時に関するオプション＞　　　　　　＜検索に関するオプション＞",
    "  1) /DELETE  : ﾚｽﾎﾟﾝｽﾌｧｲﾙをLHA実行後、1) /RECURSIVE　　　再帰指定",
    "    削除する。(ﾃﾞﾌｫﾙﾄ)                 2) /SINCE[=日付]   指定日以降を対象",
    "  2) /EXEC    : ﾚｽﾎﾟﾝｽﾌｧｲﾙ作成後、     3) /BRFORE[=日付]　指定日以前を対象",
    "    LHAを実行する。(ﾃﾞﾌｫﾙﾄ)            4) /EXCLUDE=(ファイル名．．．）",
    "  3) /KEEP    :　ﾚｽﾎﾟﾝｽﾌｧｲﾙを削除しない    否対象ファイルを指定",
    "     （保守ｵﾌﾟｼｮﾝ（ﾃﾞﾌｫﾙﾄは削除する。)）",
    "  4) /XDIR    :  LHA の -Xｵﾌﾟｼｮﾝ(ﾃﾞｨﾚｸﾄﾘｨ名の有効)を有効にする。(ﾃﾞﾌｫﾙﾄ)",
    "  5) /LHA=ｵﾌﾟｼｮﾝ  :  LHA へ-X以外のｵﾌﾟｼｮﾝを引き渡す。(-はいらない。)",
    "    日付の指定は、YY-MM-DDかTODAY,YESTERDAY,TOMORROWのキーワードで指定する。",
    "",
    "\t以下のｺﾏﾝﾄﾞにて、指定日以降に更新されたファイル名称を取得します。",
    "   ﾚｽﾎﾟﾝｽﾌｧｲﾙ(_KOLP_.RES)は、検索に関するｵﾌﾟｼｮﾝを引き渡します。",
    "\tKOLP @環境変数TMP:_KOLP_.RES 開始ﾃﾞｨﾚｸﾄﾘｨ",
    "各オプションの詳細とデファルト解釈についてはドキュメントを参照。",
};

// The help test looks up the non-positional entries of COMMAND_TABLE here as "/NAME" or
// "/[NO]NAME" and refuses bytes from 0x80 up, so a new option needs its line in this table and the
// text must stay ASCII. Mind the commas: without one, two neighbouring lines merge into one, and
// the computed count simply drops by one.
const char* const HELP_LINES_ENGLISH[] = {
    "%s Version %s",
    "ZARBEL: back up the files of a user's directories into an LZH archive",
    "Usage: zarbel [/OPTION ...] [START[,START...]] [ARCHIVE] [RESPONSE]",
    "  START     the directories to back up, as DOS paths: 'C:\\HOME\\ME\\', TMP:\\,",
    "            C:\\WORK\\...\\SRC\\ (SRC at any depth below C:\\WORK), C:\\USERS\\*\\DOCS\\;",
    "            up to 10, separated by commas (default: the current directory)",
    "  ARCHIVE   the archive to write (default: UPDATE, i.e. UPDATE.LZH)",
    "  RESPONSE  LHA's response file (default: _LHA_.RES in the work directory,",
    "            which is TMP, else the current directory)",
    "Quote every DOS path in the shell ('C:\\HOME\\ME'): unquoted, the shell eats the",
    "backslashes.",
    "",
    "Run options (the NO form turns one off):",
    "  /[NO]EXEC     run LHA once its response file is written (default: on)",
    "  /[NO]DELETE   delete LHA's response file after a finished run (default: on)",
    "  /[NO]KEEP     keep the lister's response file and list (default: off)",
    "  /[NO]XDIR     store directory names: LHA's -x (default: on)",
    "  /LHA=OPTIONS  further LHA switches, without the dash (/LHA=r2)",
    "  /HELP, /?     this screen",
    "Search options:",
    "  /[NO]RECURSE  also search the directories below each START (default: on)",
    "  /SINCE[=DATE] files changed on or after DATE (default and bare /SINCE: today)",
    "  /BEFORE=DATE  files changed on or before DATE",
    "  /EXCLUDE=SPEC or /EXCLUDE=(S1,S2,...)  leave out: a name or pattern in every",
    "                directory, a path in that directory",
    "  /SORT=KEY or /SORT=(K1,K2,...)  the order of the list: NAME EXT TIME SIZE DIR",
    "                and the reversed RNAME REXT RTIME RSIZE RDIR (default: NAME,DIR);",
    "                /NOSORT keeps the order the directories hold",
    "DATE: YY-MM-DD (an empty field keeps today's), TODAY, YESTERDAY or TOMORROW.",
    "An option may be shortened to any unique beginning (/EXE for /EXEC).",
    "",
    "The files are found by the lister, run as",
    "  KOLP @TMP:_KOLP_.RES START...",
    "whose response file carries the search options; LHA then stores them.",
    "zarbel --help, -h: this screen; zarbel --version: the version.",
    "Exit code: 0 the backup finished; 1 it did not, or this screen was shown by /HELP.",
};
// Has to be computed here, where the array's size is known; the header declares the array without
// one. The header's extern declaration is also what makes this const visible to other files.
const size_t kHelpLineCountEnglish = sizeof(HELP_LINES_ENGLISH) / sizeof(HELP_LINES_ENGLISH[0]);

namespace {

// Needs at least one line, as lines[0] is read unconditionally. The flag must fit the table, since
// it alone decides whether the text is converted to cp932.
void print_lines(const char* const* lines, size_t count, bool english) {
  // Converted before the placeholders are filled, so the name and version are put in as they are
  // and do not pass through cp932_text.
  const std::string first = english ? std::string(lines[0]) : cp932_text(lines[0]);
  out_write(fill_placeholders(first.c_str(), kFacility, kVersion));
  out_write("\n");
  for (size_t i = 1; i < count; ++i) {
    out_write(english ? std::string(lines[i]) : cp932_text(lines[i]));
    // The table entries carry no line end of their own, so an empty entry becomes a blank line.
    out_write("\n");
  }
  console_flush(ConsoleStream::kOut);
}

}  // namespace

// The language is asked for on each call, not remembered, so a switch between two calls shows in
// the next screen.
void print_help() {
  if (messages_in_english()) {
    print_lines(HELP_LINES_ENGLISH, kHelpLineCountEnglish, true);
  } else {
    // This count is fixed in the header, unlike the English one. Taking a line out of the table
    // without lowering it would leave a null pointer at the end, which the loop would then try to
    // convert.
    print_lines(HELP_LINES, kHelpLineCount, false);
  }
}
