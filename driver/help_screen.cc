/*
 * Holds the help text and prints it. The lines are kept in UTF-8 and converted to cp932 one at a
 * time as they are written. Position matters, because print_help() treats index 0 alone as a
 * format and writes the remaining lines as they stand.
 */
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

void print_help() {
  // Conversion comes before filling, so kFacility and kVersion are inserted without passing
  // through cp932_text().
  out_write(fill_placeholders(cp932_text(HELP_LINES[0]).c_str(), kFacility, kVersion));
  out_write("\n");
  for (size_t i = 1; i < kHelpLineCount; ++i) {
    out_write(cp932_text(HELP_LINES[i]));
    out_write("\n");
  }
  // Pushes out what is still buffered, so the screen is complete when the function returns.
  console_flush(ConsoleStream::kOut);
}
