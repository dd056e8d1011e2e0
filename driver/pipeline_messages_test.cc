/*
 * Checks the finished message texts, first in the system's own language and then in English. The
 * earlier tests set no language and expect the Japanese forms, so the last test has to switch
 * English off again after each case. Expected Japanese is written in UTF-8 and compared after
 * converting the cp932 result.
 */
#include "driver/pipeline_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/cp932.h"
#include "platform/console.h"
#include "tests/testutil/console_setup.h"

namespace {

// Lets the expected texts stay readable. A result that is not valid cp932 is recorded as a failure
// here, and the test goes on.
std::string utf8(const std::string& cp932) {
  std::string out;
  EXPECT_TRUE(cp932_to_utf8(cp932, &out));
  return out;
}

TEST(PipelineMessage, ExactTextsInCp932) {
  EXPECT_EQ(utf8(pipeline_message(PipelineMsg::kWriteError)),
            "\n\x1b[33m書き込みエラーがおきました。\n\x1b[m");
  EXPECT_EQ(utf8(pipeline_message(PipelineMsg::kCollecting, {"KOLP.EXE @X "})),
            "\n\x1b[33mﾃﾞｨﾚｸﾄﾘｨﾘｽﾄ収集中．．．\n\x1b[mKOLP.EXE @X \n");
  // Half-width katakana are single bytes in cp932.
  EXPECT_EQ(pipeline_message(PipelineMsg::kCollecting, {""}).substr(6, 2), "\xC3\xDE");
  // This template is plain ASCII without colour, so it is compared without conversion.
  EXPECT_EQ(pipeline_message(PipelineMsg::kOutputNotCreated, {"C:\\T\\_KOLP_.RES"}),
            "Output File(C:\\T\\_KOLP_.RES) not Created\n");
}

TEST(PipelineMessage, ArgumentsInOrderAndUnchanged) {
  // An argument holding "%s" or double-byte text is inserted as it is.
  std::string text = pipeline_message(PipelineMsg::kLhaFailed, {"3", "C:\\%s\\\x95\x5C.RES"});
  EXPECT_NE(text.find("3"), std::string::npos);
  // The brackets come from the template and show that the path landed in the second place. Its
  // "%s" must survive, as must the double-byte character whose second byte equals a backslash.
  EXPECT_NE(text.find("(C:\\%s\\\x95\x5C.RES)"), std::string::npos);
  // The closing ESC "[m" is three bytes long, so a last occurrence at size - 3 means that the text
  // ends with it.
  EXPECT_EQ(text.rfind("\x1b[m"), text.size() - 3);
}

TEST(PipelineMessage, EveryFailureIsYellow) {
  const PipelineMsg ids[] = {PipelineMsg::kListerNotStarted, PipelineMsg::kListerKilled,
                             PipelineMsg::kLhaNotStarted,    PipelineMsg::kLhaFailed,
                             PipelineMsg::kLhaKilled,        PipelineMsg::kWorkDirTooLong,
                             PipelineMsg::kLhaOptionsTooLong, PipelineMsg::kOldListNotRemoved};
  for (PipelineMsg id : ids) {
    // Two arguments suit every id in the list: a template with fewer marks ignores the rest.
    std::string text = pipeline_message(id, {"A", "B"});
    // Six bytes: the newline, ESC and the four characters of "[33m".
    EXPECT_EQ(text.substr(0, 6), "\n\x1b[33m");
    EXPECT_NE(text.find("\x1b[m"), std::string::npos);
  }
}

}  // namespace

TEST(PipelineMessage, EveryMessageHasItsEnglishForm) {
  // Turns English on for one case. Its destructor turns it off at the end of each pass, so the
  // next case builds its Japanese text in the right language.
  struct EnglishScope {
    EnglishScope() { testutil::console_language(true); }
    ~EnglishScope() { testutil::console_language(false); }
  };
  // Every id, with the values each names (none where the system's own text has none).
  const std::pair<PipelineMsg, std::vector<std::string>> cases[] = {
      {PipelineMsg::kOutputNotCreated, {"C:\\TMP\\_KOLP_.RES"}},
      {PipelineMsg::kWriteError, {"C:\\TMP\\_LHA_.RES"}},
      {PipelineMsg::kNoLister, {}},
      {PipelineMsg::kCollecting, {"KOLP.EXE @C:\\TMP\\_KOLP_.RES C:\\HOME\\"}},
      {PipelineMsg::kNothingToBackUp, {}},
      {PipelineMsg::kLhaResponseNotOpened, {"C:\\TMP\\_LHA_.RES"}},
      {PipelineMsg::kMakingLhaResponse, {"C:\\TMP\\_LHA_.RES"}},
      {PipelineMsg::kStartingLha, {"LHA.EXE a -x UPDATE @C:\\TMP\\_LHA_.RES"}},
      {PipelineMsg::kListerNotStarted, {"C:\\BIN\\KOLP.EXE"}},
      {PipelineMsg::kListerKilled, {"C:\\BIN\\KOLP.EXE"}},
      {PipelineMsg::kOldListNotRemoved, {"C:\\TMP\\_TEMP_.DAT"}},
      {PipelineMsg::kListLineTooLong, {"C:\\HOME\\ME\\A"}},
      {PipelineMsg::kLhaNotStarted, {"C:\\TMP\\_LHA_.RES"}},
      {PipelineMsg::kLhaFailed, {"2", "C:\\TMP\\_LHA_.RES"}},
      {PipelineMsg::kLhaKilled, {"C:\\TMP\\_LHA_.RES"}},
      {PipelineMsg::kWorkDirTooLong, {"C:\\VERY\\LONG"}},
      {PipelineMsg::kNoCurrentDir, {}},
      {PipelineMsg::kLhaOptionsTooLong, {}},
      {PipelineMsg::kTooManyWords, {"LHA.EXE a b c"}},
      {PipelineMsg::kWorkDirBusy, {"C:\\TMP\\"}},
      {PipelineMsg::kStopped, {"15"}},
      {PipelineMsg::kListerLeftOut, {"3"}},
      {PipelineMsg::kListerLeftSome, {}},
      {PipelineMsg::kLhaLeftOut, {"C:\\TMP\\_LHA_.RES"}},
      {PipelineMsg::kListNotRead, {"C:\\TMP\\_TEMP_.DAT"}},
  };
  for (const auto& [id, values] : cases) {
    // An initializer_list cannot be made from a vector, so the call is chosen by the number of
    // values. This text must be built before EnglishScope begins.
    const std::string own = values.empty()   ? pipeline_message(id)
                            : values.size() == 1 ? pipeline_message(id, {values[0]})
                                                 : pipeline_message(id, {values[0], values[1]});
    EnglishScope english;
    const std::string text = values.empty()   ? pipeline_message(id)
                             : values.size() == 1 ? pipeline_message(id, {values[0]})
                                                  : pipeline_message(id, {values[0], values[1]});
    SCOPED_TRACE(text);
    EXPECT_NE(text, own);
    // The loop variable is unsigned because a plain char may be signed, and bytes from 0x80 up
    // would then be negative and pass.
    for (unsigned char c : text) EXPECT_LT(c, 0x80);
    for (const std::string& v : values) EXPECT_NE(text.find(v), std::string::npos) << v;
    // A mark left in the text would mean an argument not filled in or an optional part not
    // resolved.
    for (const char* mark : {"%s", "{", "}"}) EXPECT_EQ(text.find(mark), std::string::npos);
    // The same colour and line ends around it as the system's own text.
    EXPECT_EQ(own.find("\x1b[33m") == std::string::npos, text.find("\x1b[33m") == std::string::npos);
    EXPECT_EQ(own.back(), text.back());
  }
}
