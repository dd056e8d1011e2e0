/*
 * Holds the message text and severity letter for the status codes that have one, and finds them by
 * code. find_message scans the tables in turn, so row order does not matter as long as codes stay
 * unique. The tables have external linkage because the included header declares them extern; a
 * plain const at namespace scope would be local to this file.
 */
#include "cli/status_table.h"

const MessageEntry MESSAGE_TABLE_A[] = {
    {STS_SYNTAX, "SYNTAX, 区切り記号の指定が正しくない。\n", "E"},
    {STS_OVER, "OVER, 作業域が確保できません。\n", "F"},
    {STS_AMBOPT, "AMBOPT, オプション（値）が一意ではありません。\n", "E"},
    {STS_INVOPT, "INVOPT, オプションがありません。\n", "E"},
    {STS_INVTIME, "INVTIME, 時間指定が正しくありません。\n", "E"},
    {STS_NONEGAOPT, "NONEGAOPT, ＮＯオプションは指定プションは指定できません。\n", "E"},
    {STS_NONEGVALUE, "NONEGVALUE, オプションに値は、指定できません。\n", "E"},
    {STS_INVVALUE, "INVVALUE, オプションの値が、正しくありません。\n", "E"},
    {STS_NOPARAM, "NOPARAM, パラメータがありません。\n", "E"},
    {STS_INVDRIVE, "INVDRIVE, ドライブの指定が正しくありません。\n", "E"},
    {STS_FNF, "FNF, ファイル( %s )が見つかりません。\n", "W"},
};
// Follows the array when a row is added, but the coverage test expects exactly 11.
const uint16_t MESSAGE_TABLE_A_COUNT = sizeof(MESSAGE_TABLE_A) / sizeof(MESSAGE_TABLE_A[0]);

// Doubled spaces after some idents are part of the output; status_test.cc compares them exactly.
const MessageEntry MESSAGE_TABLE_B[] = {
    {STS_NONEVALUE, "NONEVALUE, 値がみつかりません。\n", "E"},
    {STS_NOTDELETED, "NOTDELETED, ファイル( %s )が削除できません。\n", "W"},
    {STS_DELETED, "DELETED, ファイル( %s )を削除しました。\n", "I"},
    {STS_NOTENV, "NOTENV, 環境変数( %s )がみつかりません。\n", "E"},
    {STS_NOTWILD, "NOTWILD, ファイル名( %s ) にはワイルドカードは使用できません。\n", "E"},
    {STS_NOTOPEND, "NOTOPEND, ファイル名( %s) がオープンできませんでした。\n", "E"},
    {STS_ABSENT, "ABSENT, キーワード( %s ) の指定が正しくありません。\n", "E"},
    {STS_DIRDELETED, "DIRDELETED, ディレクトリィ( %s )を削除しました。\n", "I"},
    {STS_INVDIRECTORY, "INVDIRECTORY,  ディレクトリィの指定が正しくありません。\n", "E"},
    {STS_INVFILE, "INVFILE,  ファイル名の指定が正しくありません。\n", "E"},
    {STS_IGNORE, "IGNORE, (%s) は、(%s)と同時に指定できない。\n", "W"},
    {STS_ASSUMED, "ASSUMED, オプション(%s) が指定されたものと仮定する。\n", "I"},
    {STS_NOT_COPY, "NOT_COPY, 再帰コピーが発生する。オプション(%s)を無視する。\n", "W"},
    {STS_NOT_CRE_DIRECTORY, "NOT_CRE_DIRECTORY,  ディレクトリィ(%s)が作成できませんでした。\n", "E"},
};
const uint16_t MESSAGE_TABLE_B_COUNT = sizeof(MESSAGE_TABLE_B) / sizeof(MESSAGE_TABLE_B[0]);

// STS_NORMAL and the other codes without a row give null, which status_line turns into a NOMESSAGE
// line.
const MessageEntry* find_message(StatusCode code) {
  for (uint16_t i = 0; i < MESSAGE_TABLE_B_COUNT; ++i) {
    if (MESSAGE_TABLE_B[i].code == code) return &MESSAGE_TABLE_B[i];
  }
  for (uint16_t i = 0; i < MESSAGE_TABLE_A_COUNT; ++i) {
    if (MESSAGE_TABLE_A[i].code == code) return &MESSAGE_TABLE_A[i];
  }
  return nullptr;
}
