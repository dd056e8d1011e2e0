#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp932.h"

namespace {

std::string captured_out(bool convert, const std::string& a, const std::string& b = "") {
  console_force_conversion(ConsoleStream::kOut, convert);
  testing::internal::CaptureStdout();
  console_write(ConsoleStream::kOut, a);
  console_write(ConsoleStream::kOut, b);
  console_flush(ConsoleStream::kOut);
  return testing::internal::GetCapturedStdout();
}

TEST(ConsoleTest, BytesUnchangedWhenNotConverting) {
  const std::string text = cp932_text("書き込みエラー\n");
  EXPECT_EQ(captured_out(false, text), text);
}

TEST(ConsoleTest, ConvertsToUtf8ForATerminal) {
  const std::string text = cp932_text("起動イメージ\x1b[m\n");
  EXPECT_EQ(captured_out(true, text), "起動イメージ\x1b[m\n");
  // A character split between two writes still converts.
  const std::string ni = cp932_text("日");
  EXPECT_EQ(captured_out(true, "a" + ni.substr(0, 1), ni.substr(1) + "b"), "a日b");
  // A byte without a mapping shows, never vanishes.
  EXPECT_EQ(captured_out(true, "x\x81\x20y"), "x? y");
}

TEST(ConsoleTest, StandardErrorWritesThrough) {
  console_force_conversion(ConsoleStream::kErr, false);
  testing::internal::CaptureStderr();
  err_write("message\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message\n");
}

}  // namespace
