/*
 * Keeps the pipeline's message texts by id and writes them to the error stream with their
 * arguments filled in. A text is looked up, converted to cp932 and only then filled, so arguments
 * go in byte for byte and are not converted here.
 */
#include "driver/pipeline_messages.h"

#include <cstddef>

#include "common/cp932.h"
#include "platform/console.h"

namespace {

struct MessageEntry {
  PipelineMsg id;
  const char* utf8;  // readable here, converted to cp932 once
};

// Rows are found by id, so their order is free, but the "%s" marks fix the order of the arguments:
// kLhaFailed takes the exit code first, then the response file. A mark placed after "\x1b[m" is
// shown in the normal colour.
constexpr MessageEntry kMessages[] = {
    {PipelineMsg::kOutputNotCreated, "Output File(%s) not Created\n"},
    {PipelineMsg::kWriteError, "\n\x1b[33m書き込みエラーがおきました。\n\x1b[m"},
    {PipelineMsg::kNoLister, "\n\x1b[33m起動イメージ(kolp)が存在しません。\n\x1b[m"},
    {PipelineMsg::kCollecting, "\n\x1b[33mﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集中．．．\n\x1b[m%s\n"},
    {PipelineMsg::kNothingToBackUp, "\n\x1b[33mバックアップ対象のファイルが存在しません。\n\x1b[m"},
    {PipelineMsg::kLhaResponseNotOpened, "\n\x1b[33mLHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙがオープンできません。\n\x1b[m"},
    {PipelineMsg::kMakingLhaResponse, "\n\x1b[33mLHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ作成中．．．\n\x1b[m%s\n"},
    {PipelineMsg::kStartingLha, "\n\x1b[33mLHA 起動中．．．\n\x1b[m%s\n"},
    {PipelineMsg::kListerNotStarted, "\n\x1b[33mﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集ﾌﾟﾛｸﾞﾗﾑ(%s)が起動できません。\n\x1b[m"},
    {PipelineMsg::kListerKilled, "\n\x1b[33mﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集ﾌﾟﾛｸﾞﾗﾑ(%s)が強制終了されました。\n\x1b[m"},
    {PipelineMsg::kOldListNotRemoved, "\n\x1b[33m前回のﾘｽﾄ(%s)が削除できません。\n\x1b[m"},
    {PipelineMsg::kListLineTooLong, "\n\x1b[33mﾘｽﾄの行が長すぎます。\n\x1b[m%s...\n"},
    {PipelineMsg::kLhaNotStarted,
     "\n\x1b[33mLHA が起動できません。LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(%s)は残します。\n\x1b[m"},
    {PipelineMsg::kLhaFailed,
     "\n\x1b[33mLHA がエラー終了しました(終了コード %s)。LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(%s)は残します。\n\x1b[m"},
    {PipelineMsg::kLhaKilled,
     "\n\x1b[33mLHA が強制終了されました。LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(%s)は残します。\n\x1b[m"},
    {PipelineMsg::kWorkDirTooLong, "\n\x1b[33m作業ﾃﾞｨﾚｸﾄﾘｨ名が長すぎます(80文字まで)。\n\x1b[m%s\n"},
    {PipelineMsg::kNoCurrentDir, "\n\x1b[33mカレントﾃﾞｨﾚｸﾄﾘｨが取得できません。\n\x1b[m"},
    {PipelineMsg::kLhaOptionsTooLong, "\n\x1b[33m/LHA の値が長すぎます(128文字まで)。\n\x1b[m"},
    {PipelineMsg::kTooManyWords, "\n\x1b[33mｺﾏﾝﾄﾞ行の語が多すぎます(30語まで)。\n\x1b[m%s\n"},
    {PipelineMsg::kWorkDirBusy,
     "\n\x1b[33m作業ﾃﾞｨﾚｸﾄﾘｨ(%s)は別の実行が使用中です。終わってから実行してください。\n\x1b[m"},
    {PipelineMsg::kStopped, "\n\x1b[33mシグナル %s を受けたため中断しました。\n\x1b[m"},
    {PipelineMsg::kListerLeftOut,
     "\n\x1b[33mﾘｽﾄに載せられなかった項目が %s 件あります(上に表示)。\n\x1b[m"},
    {PipelineMsg::kListerLeftSome, "\n\x1b[33mﾘｽﾄに載せられなかった項目があります(上に表示)。\n\x1b[m"},
    {PipelineMsg::kLhaLeftOut,
     "\n\x1b[33mLHA が格納できなかったファイルがあります(上に表示)。アーカイブは作成されました。"
     "LHA用ﾚｽﾎﾟﾝｽ･ﾌｧｲﾙ(%s)は残します。\n\x1b[m"},
    {PipelineMsg::kListNotRead, "\n\x1b[33mﾘｽﾄ(%s)が読めません。\n\x1b[m"},
};

// An id without a row gives an empty text and so an empty message, which means a new PipelineMsg
// value needs a row above to be seen.
const char* find_template(PipelineMsg id) {
  for (const MessageEntry& e : kMessages) {
    if (e.id == id) return e.utf8;
  }
  return "";
}

}  // namespace

// Replaces each "%s" with the next argument, from left to right. With too few arguments the
// remaining marks stay in the text, and surplus ones are ignored. kOutputNotCreated with "A.RES"
// gives "Output File(A.RES) not Created".
std::string pipeline_message(PipelineMsg id, std::initializer_list<std::string_view> args) {
  const std::string& tmpl = cp932_text(find_template(id));
  std::string out;
  out.reserve(tmpl.size());
  auto next_arg = args.begin();
  for (size_t i = 0; i < tmpl.size(); ++i) {
    // A bytewise search works in cp932 because the second byte of a double-byte character is 0x40
    // or higher, while '%' is 0x25, so no match can begin inside a character.
    if (tmpl[i] == '%' && i + 1 < tmpl.size() && tmpl[i + 1] == 's' && next_arg != args.end()) {
      // The inserted text is not scanned again, so a "%s" within a file name stays as it is.
      out.append(*next_arg++);
      ++i;
    } else {
      out.push_back(tmpl[i]);
    }
  }
  return out;
}

void print_pipeline_message(PipelineMsg id, std::initializer_list<std::string_view> args) {
  err_write(pipeline_message(id, args));
}
