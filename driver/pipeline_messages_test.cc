/*
 * Pins the bytes that pipeline_message builds: wording, argument insertion and the yellow
 * colouring. Expected Japanese text is written in UTF-8, so those results pass through utf8()
 * first, while checks on escape sequences and single bytes look at the raw cp932 string.
 */
#include "driver/pipeline_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp932.h"

namespace {

// A failed conversion is recorded but does not end the test; the comparison then runs on whatever
// out holds.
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
  EXPECT_EQ(pipeline_message(PipelineMsg::kOutputNotCreated, {"C:\\T\\_KOLP_.RES"}),
            "Output File(C:\\T\\_KOLP_.RES) not Created\n");
}

TEST(PipelineMessage, ArgumentsInOrderAndUnchanged) {
  // An argument holding "%s" or double-byte text is inserted as it is.
  std::string text = pipeline_message(PipelineMsg::kLhaFailed, {"3", "C:\\%s\\\x95\x5C.RES"});
  EXPECT_NE(text.find("3"), std::string::npos);
  EXPECT_NE(text.find("(C:\\%s\\\x95\x5C.RES)"), std::string::npos);
  // ESC "[m" is three bytes, so starting at size() - 3 means that not even a line feed follows the
  // colour reset.
  EXPECT_EQ(text.rfind("\x1b[m"), text.size() - 3);
}

TEST(PipelineMessage, EveryFailureIsYellow) {
  const PipelineMsg ids[] = {PipelineMsg::kListerNotStarted, PipelineMsg::kListerKilled,
                             PipelineMsg::kLhaNotStarted,    PipelineMsg::kLhaFailed,
                             PipelineMsg::kLhaKilled,        PipelineMsg::kWorkDirTooLong,
                             PipelineMsg::kLhaOptionsTooLong, PipelineMsg::kOldListNotRemoved};
  for (PipelineMsg id : ids) {
    // Two arguments are enough for kLhaFailed, which takes the most; messages with fewer "%s"
    // ignore the rest.
    std::string text = pipeline_message(id, {"A", "B"});
    // One line feed and the five bytes of ESC "[33m" make the six compared.
    EXPECT_EQ(text.substr(0, 6), "\n\x1b[33m");
    EXPECT_NE(text.find("\x1b[m"), std::string::npos);
  }
}

}  // namespace
