/*
 * Builds the driver's own messages from a table that holds each text in two languages, and writes
 * them to standard error. A message id selects a row in kMessages, messages_in_english() selects
 * the language, and the arguments then take the places marked "%s" in the template. Reasons for
 * refusing an intermediate file come from a second table and become the second argument of
 * kNotOwnFile. The language is asked again on every call, so a switch between two calls takes
 * effect at once.
 */
#include "driver/pipeline_messages.h"

#include <cstddef>
#include <iterator>

#include "cli/message_format.h"
#include "cli/text_check.h"
#include "common/cp932.h"
#include "platform/console.h"

namespace {

// One message in both languages. Braces belong in the English text alone: the other path replaces
// plain "%s" marks and would copy the braces to the screen.
struct MessageEntry {
  PipelineMsg id;
  const char* utf8;     // readable here, converted to cp932 once
  // The same in English, ASCII, with the same "%s" in the same order; a part
  // in braces names a value that not every caller knows (fill_english).
  const char* english;
};

// Rows are found by id, so their order is free, and the first row with an id is the one used. A
// new PipelineMsg value needs a row here, because an id without one yields an empty message.
constexpr MessageEntry kMessages[] = {
    {PipelineMsg::kOutputNotCreated, "Output File(%s) not Created\n",
     "Output File(%s) not Created: check that its directory exists and can be written\n"},
    {PipelineMsg::kWriteError, "\n\x1b[33m書き込みエラーがおきました。\n\x1b[m",
     "\n\x1b[33mA write error occurred{ on %s}: check the free space and permissions of the work directory (TMP).\n\x1b[m"},
    {PipelineMsg::kNoLister, "\n\x1b[33m起動イメージ(kolp)が存在しません。\n\x1b[m",
     "\n\x1b[33mThe lister (KOLP.EXE, KOLPB.EXE or KOLPP.EXE) was not found in the current directory or on PATH: install it beside zarbel, or add its directory to PATH.\n\x1b[m"},
    {PipelineMsg::kCollecting, "\n\x1b[33mﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集中．．．\n\x1b[m%s\n",
     "\n\x1b[33mCollecting the directory list...\n\x1b[m%s\n"},
    {PipelineMsg::kNothingToBackUp, "\n\x1b[33mバックアップ対象のファイルが存在しません。\n\x1b[m",
     "\n\x1b[33mNothing to back up: no file matches (without /SINCE only files changed today are taken; /SINCE=80-01-01 takes all).\n\x1b[m"},
    {PipelineMsg::kLhaResponseNotOpened, "\n\x1b[33mLHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙがオープンできません。\n\x1b[m",
     "\n\x1b[33mLHA's response file{ %s} cannot be opened: check the RESPONSE parameter and the work directory (TMP).\n\x1b[m"},
    {PipelineMsg::kMakingLhaResponse, "\n\x1b[33mLHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ作成中．．．\n\x1b[m%s\n",
     "\n\x1b[33mWriting LHA's response file...\n\x1b[m%s\n"},
    {PipelineMsg::kStartingLha, "\n\x1b[33mLHA 起動中．．．\n\x1b[m%s\n",
     "\n\x1b[33mStarting LHA...\n\x1b[m%s\n"},
    {PipelineMsg::kListerNotStarted, "\n\x1b[33mﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集ﾌﾟﾛｸﾞﾗﾑ(%s)が起動できません。\n\x1b[m",
     "\n\x1b[33mThe lister (%s) cannot be started: check that it is an executable program.\n\x1b[m"},
    {PipelineMsg::kListerKilled, "\n\x1b[33mﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集ﾌﾟﾛｸﾞﾗﾑ(%s)が強制終了されました。\n\x1b[m",
     "\n\x1b[33mThe lister (%s) was killed.\n\x1b[m"},
    {PipelineMsg::kOldListNotRemoved, "\n\x1b[33m前回のﾘｽﾄ(%s)が削除できません。\n\x1b[m",
     "\n\x1b[33mThe previous list (%s) cannot be removed: remove it, or check the work directory's permissions.\n\x1b[m"},
    {PipelineMsg::kListLineTooLong, "\n\x1b[33mﾘｽﾄの行が長すぎます。\n\x1b[m%s...\n",
     "\n\x1b[33mA line of the list is too long:\n\x1b[m%s...\n"},
    {PipelineMsg::kLhaNotStarted,
     "\n\x1b[33mLHA が起動できません。LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(%s)は残します。\n\x1b[m",
     "\n\x1b[33mLHA cannot be started: put LHA.EXE in the current directory or on PATH. LHA's response file (%s) is kept.\n\x1b[m"},
    {PipelineMsg::kLhaFailed,
     "\n\x1b[33mLHA がエラー終了しました(終了コード %s)。LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(%s)は残します。\n\x1b[m",
     "\n\x1b[33mLHA ended with an error (exit code %s). LHA's response file (%s) is kept.\n\x1b[m"},
    {PipelineMsg::kLhaKilled,
     "\n\x1b[33mLHA が強制終了されました。LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(%s)は残します。\n\x1b[m",
     "\n\x1b[33mLHA was killed. LHA's response file (%s) is kept.\n\x1b[m"},
    {PipelineMsg::kWorkDirTooLong, "\n\x1b[33m作業ﾃﾞｨﾚｸﾄﾘｨ名が長すぎます(80文字まで)。\n\x1b[m%s\n",
     "\n\x1b[33mThe work directory's name is too long (at most 80 characters): set TMP to a shorter DOS path.\n\x1b[m%s\n"},
    {PipelineMsg::kNoCurrentDir, "\n\x1b[33mカレントﾃﾞｨﾚｸﾄﾘｨが取得できません。\n\x1b[m",
     "\n\x1b[33mThe current directory cannot be found: change to a directory that exists, or set TMP.\n\x1b[m"},
    {PipelineMsg::kLhaOptionsTooLong, "\n\x1b[33m/LHA の値が長すぎます(128文字まで)。\n\x1b[m",
     "\n\x1b[33mThe value of /LHA is too long (at most 128 characters).\n\x1b[m"},
    {PipelineMsg::kTooManyWords, "\n\x1b[33mｺﾏﾝﾄﾞ行の語が多すぎます(30語まで)。\n\x1b[m%s\n",
     "\n\x1b[33mThe command line has too many words (at most 30):\n\x1b[m%s\n"},
    {PipelineMsg::kWorkDirBusy,
     "\n\x1b[33m作業ﾃﾞｨﾚｸﾄﾘｨ(%s)は別の実行が使用中です。終わってから実行してください。\n\x1b[m",
     "\n\x1b[33mThe work directory (%s) is in use by another run: wait until it ends, or set TMP to another directory.\n\x1b[m"},
    {PipelineMsg::kStopped, "\n\x1b[33mシグナル %s を受けたため中断しました。\n\x1b[m",
     "\n\x1b[33mStopped by signal %s.\n\x1b[m"},
    {PipelineMsg::kListerLeftOut,
     "\n\x1b[33mﾘｽﾄに載せられなかった項目が %s 件あります(上に表示)。\n\x1b[m",
     "\n\x1b[33m%s entries could not be listed (named above).\n\x1b[m"},
    {PipelineMsg::kListerLeftSome, "\n\x1b[33mﾘｽﾄに載せられなかった項目があります(上に表示)。\n\x1b[m",
     "\n\x1b[33mSome entries could not be listed (named above).\n\x1b[m"},
    {PipelineMsg::kLhaLeftOut,
     "\n\x1b[33mLHA が格納できなかったファイルがあります(上に表示)。アーカイブは作成されました。"
     "LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(%s)は残します。\n\x1b[m",
     "\n\x1b[33mLHA could not store some files (named above). The archive was written. LHA's response file (%s) is kept.\n\x1b[m"},
    {PipelineMsg::kListNotRead, "\n\x1b[33mﾘｽﾄ(%s)が読めません。\n\x1b[m",
     "\n\x1b[33mThe list (%s) cannot be read.\n\x1b[m"},
    {PipelineMsg::kNotOwnFile, "\x1b[33m%s は使用しません(%s)。\n\x1b[m",
     "\x1b[33m%s is not used (%s).\n\x1b[m"},
    {PipelineMsg::kNothingChanged, "\n\x1b[33m変更されたﾌｧｲﾙはありません。ｱｰｶｲﾌﾞは元のままです。\n\x1b[m",
     "\n\x1b[33mNothing had changed; the archive was left as it was.\n\x1b[m"},
};

struct ReasonEntry {
  OwnFileStatus st;
  const char* utf8;
};

// One text per status is enough, since the English wording comes from own_file_status_text. A
// status without a row, such as kOk, falls back to that wording too.
constexpr ReasonEntry kReasons[] = {
    {OwnFileStatus::kOtherOwner, "別のユーザーのファイルです"},
    {OwnFileStatus::kNotPlain, "通常のファイルではありません"},
    {OwnFileStatus::kOpenToOthers, "他のユーザーが書き込めます"},
    {OwnFileStatus::kChanged, "作成後に置き換えられました"},
    {OwnFileStatus::kMissing, "存在しません"},
    {OwnFileStatus::kFailed, "開けません"},
};

// Evaluated while compiling, so a row with a null utf8 text or an English text that
// is_english_text refuses stops the build. The array is taken by reference so that its length is
// deduced and added rows are checked without a count to keep up to date.
template <size_t N>
constexpr bool all_english(const MessageEntry (&table)[N]) {
  for (const MessageEntry& e : table) {
    if (e.utf8 == nullptr || !is_english_text(e.english)) return false;
  }
  return true;
}
static_assert(all_english(kMessages), "a driver message lacks its English form");

// Returns a reference, so what it refers to must outlive the call: that is why the empty result
// for an unknown id and the English copies are static.
const std::string& find_template(PipelineMsg id) {
  static const std::string none;
  for (const MessageEntry& e : kMessages) {
    if (e.id != id) continue;
    if (messages_in_english()) {
      // One slot for each row, filled the first time that row is wanted. The slot's index is the
      // row's distance from the start of the table: the second row uses english[1].
      static std::string english[std::size(kMessages)];
      std::string& t = english[&e - kMessages];
      if (t.empty()) t = e.english;
      return t;
    }
    return cp932_text(e.utf8);
  }
  return none;
}

}  // namespace

// The two languages treat a missing argument differently, so each has its own way of filling the
// template. No template takes more than two arguments.
std::string pipeline_message(PipelineMsg id, std::initializer_list<std::string_view> args) {
  const std::string& tmpl = find_template(id);
  if (messages_in_english()) {
    // fill_english is given C strings, but a string_view need not end in a NUL, so the arguments
    // are copied first. The copies must live until the return. An argument that was not given is
    // passed as null, while an empty one is passed as "" and still counts as given.
    std::string given[2];
    size_t n = 0;
    for (std::string_view a : args) {
      if (n < 2) given[n++] = std::string(a);
    }
    return fill_english(tmpl.c_str(), n > 0 ? given[0].c_str() : nullptr, n > 1 ? given[1].c_str() : nullptr);
  }
  // Only the template is scanned, so a "%s" inside an inserted argument stays as it is. Going byte
  // by byte is sound in cp932: the second byte of a double-byte character is 0x40 or higher, and
  // '%' is 0x25.
  std::string out;
  out.reserve(tmpl.size());
  auto next_arg = args.begin();
  for (size_t i = 0; i < tmpl.size(); ++i) {
    // Once the arguments have run out, a remaining "%s" is copied like other text. With the single
    // argument "3", kLhaFailed shows the exit code and keeps the second mark.
    if (tmpl[i] == '%' && i + 1 < tmpl.size() && tmpl[i + 1] == 's' && next_arg != args.end()) {
      out.append(*next_arg++);
      ++i;
    } else {
      out.push_back(tmpl[i]);
    }
  }
  return out;
}

std::string own_file_text(OwnFileStatus st) {
  if (messages_in_english()) return own_file_status_text(st);
  for (const ReasonEntry& r : kReasons) {
    if (r.st == st) return cp932_text(r.utf8);
  }
  return own_file_status_text(st);
}

void print_pipeline_message(PipelineMsg id, std::initializer_list<std::string_view> args) {
  err_write(pipeline_message(id, args));
}

// Speaks only when a file was found and refused. After kOk, kFailed or kMissing it returns without
// printing, so a caller that wants a line for those must print its own.
void report_not_own(OwnFileStatus st, const std::string& path) {
  if (st == OwnFileStatus::kOk || st == OwnFileStatus::kFailed || st == OwnFileStatus::kMissing) return;
  std::string why = own_file_text(st);
  print_pipeline_message(PipelineMsg::kNotOwnFile, {path, why});
}
