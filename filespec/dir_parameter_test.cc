/*
 * Runs get_dir_parameter on command text parsed by cli_parse, against the two mapped drives of
 * DriveFixture, and checks the records, the count and the exact text printed to standard error.
 * The parse has to come first because the parameter values are taken from it; read() does both
 * steps and wraps the second in a StderrCapture. count_ starts at a value the function does not
 * store, so a count left alone can be told from a count of zero.
 */
#include "filespec/dir_parameter.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/parser.h"
#include "common/cp932.h"
#include "filespec/drive_fixture_test.h"

namespace {

const CommandDef kParams[] = {
    {"INP1", 0, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"INP2", 0, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"INP3", 0, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

// Standard error of one call, read back from a temporary file.
class StderrCapture {
 public:
  StderrCapture() {
    // Text still buffered belongs to the old standard error and must leave before descriptor 2 is
    // switched.
    std::fflush(stderr);
    char name[] = "/tmp/zb_stderr_XXXXXX";
    fd_ = mkstemp(name);
    // The name goes at once; the open descriptor keeps the file alive until finish() closes it.
    unlink(name);
    saved_ = dup(2);
    dup2(fd_, 2);
  }
  // Call it once: it puts descriptor 2 back and closes both saved descriptors.
  std::string finish() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::string out;
    char buf[512];
    // fd_ and descriptor 2 shared one file offset, which the writes left at the end.
    lseek(fd_, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fd_);
    return out;
  }

 private:
  int fd_;
  int saved_;
};

std::string line(const char* ident_and_text) {
  return "%ZARBEL-E-" + cp932_text(ident_and_text) + "\n";
}

class DirParameter : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    defs_.assign(kParams, kParams + sizeof kParams / sizeof kParams[0]);
    std::memset(specs_, 0, sizeof specs_);
  }
  void TearDown() override {
    cli_release();
    DriveFixture::TearDown();
  }
  // Parses the command text, reads `name`; the result, with what was printed in *err.
  int read(const std::string& command, const char* name, std::string* err) {
    EXPECT_EQ(STS_NORMAL, cli_parse(defs_.data(), command.c_str())) << command;
    // Starts after the parse, so only what get_dir_parameter prints reaches *err.
    StderrCapture capture;
    int got = get_dir_parameter(host_, name, &count_, specs_, "ZARBEL");
    *err = capture.finish();
    return got;
  }

  std::vector<CommandDef> defs_;
  // The spare records let StopsAtTenValues see a write past the limit.
  FileSpec specs_[kMaxSpecValues + 2];
  int16_t count_ = -5;
};

TEST_F(DirParameter, AbsentGivesCountZero) {
  std::string err;
  EXPECT_EQ(1, read("", "INP1", &err));
  EXPECT_EQ(0, count_);
  EXPECT_EQ("", err);
}

// Comma and plus join four values into INP1, while the blank starts INP2. "sub" is taken from the
// current C:\WORK; in the last value the marker leaves C:\WORK\*.* as text and "\" as sub_path.
TEST_F(DirParameter, ReadsAndResolvesEachValue) {
  std::string err;
  EXPECT_EQ(1, read("C:\\,D:\\DATA,sub+C:\\WORK\\...\\ C:\\WORK\\NEW.LZH", "INP1", &err));
  EXPECT_EQ("", err);
  ASSERT_EQ(4, count_);
  EXPECT_STREQ("C:\\", specs_[0].text);
  EXPECT_STREQ("C:\\", specs_[0].raw);
  EXPECT_STREQ("D:\\DATA", specs_[1].text);
  EXPECT_STREQ("C:\\WORK\\SUB", specs_[2].text);
  EXPECT_STREQ("sub", specs_[2].raw);
  EXPECT_STREQ("C:\\WORK\\*.*", specs_[3].text);  // validated below the marker
  EXPECT_STREQ("C:\\WORK\\...\\", specs_[3].raw);
  EXPECT_STREQ("\\", specs_[3].sub_path);
  expect_unchanged("INP1");
}

TEST_F(DirParameter, ArchiveNameMayNotExistYet) {
  std::string err;
  ASSERT_EQ(STS_NORMAL, cli_parse(defs_.data(), "C:\\ C:\\WORK\\NEW.LZH c:\\work\\_lha_.res"));
  StderrCapture capture;
  EXPECT_EQ(1, get_dir_parameter(host_, "INP2", &count_, specs_, "ZARBEL"));
  EXPECT_EQ(1, count_);
  EXPECT_STREQ("C:\\WORK\\NEW.LZH", specs_[0].text);
  EXPECT_EQ(1, get_dir_parameter(host_, "INP3", &count_, specs_ + 1, "ZARBEL"));
  EXPECT_EQ(1, count_);
  EXPECT_STREQ("C:\\WORK\\_LHA_.RES", specs_[1].text);
  EXPECT_EQ("", capture.finish());
}

TEST_F(DirParameter, LogicalNamesAreExpandedWhileRawKeepsThem) {
  set_env("ZBT_P", "ZBT_Q:\\WORK\\");
  set_env("ZBT_Q", "C:");
  std::string err;
  EXPECT_EQ(1, read("zbt_p:sub\\...\\x\\*.TXT", "INP1", &err));
  EXPECT_EQ("", err);
  ASSERT_EQ(1, count_);
  EXPECT_STREQ("C:\\WORK\\SUB\\*.TXT", specs_[0].text);
  EXPECT_STREQ("zbt_p:sub\\...\\x\\*.TXT", specs_[0].raw);
  EXPECT_STREQ("\\X\\", specs_[0].sub_path);
  expect_unchanged("logical names");
}

TEST_F(DirParameter, StopsAtTenValues) {
  std::string command;
  // Eleven values, one over the limit: the call still succeeds and leaves the last one unread.
  for (int i = 0; i < kMaxSpecValues + 1; ++i) command += (i ? "," : "") + std::string("SUB");
  specs_[kMaxSpecValues].text[0] = 'Z';
  std::string err;
  EXPECT_EQ(1, read(command, "INP1", &err));
  EXPECT_EQ(kMaxSpecValues, count_);
  EXPECT_EQ("", err);
  EXPECT_STREQ("C:\\WORK\\SUB", specs_[kMaxSpecValues - 1].text);
  EXPECT_EQ('Z', specs_[kMaxSpecValues].text[0]) << "an eleventh record is never written";
}

struct FailureCase {
  std::string command;
  std::string message;
};

// Two of the dotted cases fail in split_recursion_marker: \...\*.TXT puts a file name right after
// the marker, and C:\WORK... has dots that form no marker.
TEST_F(DirParameter, FailuresPrintTheirMessage) {
  const std::string too_long = "C:\\" + std::string(78, 'A');  // 81 characters
  const FailureCase cases[] = {
      {"Q:\\X", line("INVDRIVE, ドライブの指定が正しくありません。")},
      {"ZBT_UNSET:\\X", line("NOTENV, 環境変数( ZBT_UNSET )がみつかりません。")},
      {"zbt_unset:", line("NOTENV, 環境変数( zbt_unset )がみつかりません。")},
      {"C:\\NOSUCH\\X", line("INVDIRECTORY,  ディレクトリィの指定が正しくありません。")},
      {"C:\\WORK\\ABCDEFGHIJKLM", line("INVFILE,  ファイル名の指定が正しくありません。")},
      {"C:\\WORK\\...\\*\\", line("INVDIRECTORY,  ディレクトリィの指定が正しくありません。")},
      {"C:\\WORK\\...\\*.TXT", line("INVDIRECTORY,  ディレクトリィの指定が正しくありません。")},
      {"C:\\WORK...", line("INVDIRECTORY,  ディレクトリィの指定が正しくありません。")},
      {too_long, line("INVDIRECTORY,  ディレクトリィの指定が正しくありません。")},
      // the first value is fine, the second fails: nothing is stored
      {"SUB,Q:X", line("INVDRIVE, ドライブの指定が正しくありません。")},
  };
  for (const auto& c : cases) {
    count_ = -5;
    std::string err;
    EXPECT_EQ(0, read(c.command, "INP1", &err)) << c.command;
    EXPECT_EQ(c.message, err) << c.command;
    EXPECT_EQ(-5, count_) << c.command;
    expect_unchanged(c.command);
    cli_release();
  }
}

TEST_F(DirParameter, EightyCharactersStillFit) {
  // 80 characters fit a record and are resolved.
  std::string value = "C:\\WORK\\" + std::string(70, 'A') + "\\X";
  ASSERT_EQ(80u, value.size());
  std::string err;
  EXPECT_EQ(0, read(value, "INP1", &err));  // the directory does not exist
  EXPECT_EQ(line("INVDIRECTORY,  ディレクトリィの指定が正しくありません。"), err);
  cli_release();
  // Also 80 characters, but directly below the root: it succeeds, so the failure above came from
  // the missing directory and not from the length.
  std::string eighty = "C:\\" + std::string(77, 'B');
  EXPECT_EQ(1, read(eighty, "INP1", &err));
  EXPECT_EQ(1, count_);
  EXPECT_EQ(eighty, specs_[0].text);
  EXPECT_EQ(eighty, specs_[0].raw);
}

TEST_F(DirParameter, NameThatIsNotPresentReadsNothing) {
  std::string err;
  // INP is the start of INP1, INP2 and INP3 and so picks none of them; the call treats that as
  // absent, not as a failure.
  EXPECT_EQ(1, read("X", "INP", &err));  // ambiguous: not present
  EXPECT_EQ(0, count_);
  EXPECT_EQ("", err);
}

}  // namespace
