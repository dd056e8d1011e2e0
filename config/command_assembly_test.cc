#include "config/command_assembly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "platform/dosview/drives.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"
#include "platform/host_posix.h"

namespace {

class Assembly : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path().string();
    testutil::map_drives("", tree_.path());
  }
  void TearDown() override { testutil::map_drives("", saved_cwd_); }

  // Runs assemble_command_text on argv0 "/opt/zb/zarbel" and `args`;
  // stderr in *err.
  int assemble(const std::vector<std::string>& args, CommandText* text, std::string* err,
               const std::string& argv0 = "/opt/zb/zarbel") {
    std::vector<std::string> owned = {argv0};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    int r = assemble_command_text(posix_host(), static_cast<int>(owned.size()), argv.data(), text);
    *err = ::testing::internal::GetCapturedStderr();
    return r;
  }

  std::string assemble_ok(const std::vector<std::string>& args) {
    CommandText text;
    std::string err;
    EXPECT_EQ(assemble(args, &text, &err), 1);
    EXPECT_EQ(err, "");
    return text.c_str();
  }

  testutil::TempTree tree_;
  std::string saved_cwd_;
};

std::string notopend(const std::string& facility, const std::string& name) {
  return "%" + facility + "-E-" +
         cp932_text(("NOTOPEND, ファイル名( " + name + ") がオープンできませんでした。\n").c_str());
}

const std::string& over_line() {
  static const std::string line = "%ZARBEL-F-" + cp932_text("OVER, 作業域が確保できません。\n");
  return line;
}

TEST_F(Assembly, ArgumentsEachWithOneBlank) {
  EXPECT_EQ(assemble_ok({}), " ");
  EXPECT_EQ(assemble_ok({"/KEEP", "/EXEC"}), " /KEEP /EXEC ");
  // The empty argument adds only its own blank, hence two in a row, and '#' starts no comment in
  // an argument.
  EXPECT_EQ(assemble_ok({"a b", "", "x#y"}), " a b  x#y ");
}

TEST_F(Assembly, AppendsBehindTheConfigurationOptions) {
  CommandText text;
  text.append("/NOEXEC ");
  std::string err;
  EXPECT_EQ(assemble({"/KEEP"}, &text, &err), 1);
  EXPECT_STREQ(text.c_str(), "/NOEXEC  /KEEP ");
}

TEST_F(Assembly, CommandFilesOfBothKinds) {
  struct Case {
    const char* name;
    std::string content;
    std::string text;
  };
  // /X and /Y enclose each file's share, so a line taken or lost shows in its place. In the second
  // case reading begins at [ZarBel] and ends at [other]; the later [zarbel] is not used.
  const Case cases[] = {
      {"lines above the first header",
       "/A\n  /INDENTED\n/KEEP   # comment\nword\n\n# note\n/B\t\n[zarbel]\n/NOT_TAKEN\n", " /X /A /KEEP /B /Y "},
      {"our section after a foreign one",
       "[kolp]\n/FOREIGN\n[ZarBel]\n/A\n/B # c\n[other]\n/C\n[zarbel]\n/LATER\n", " /X /A /B /Y "},
      {"a header that begins with the base name", "[lha]\n/F\n[zarbelrc]\n/A\n", " /X /A /Y "},
      {"no section for us", "[kolp]\n/A\n[lha]\n/B\n", " /X /Y "},
      {"nothing significant", "\n  \n# only comments\n", " /X /Y "},
      {"CR LF lines", "[kolp]\r\n/F\r\n[zarbel]\r\n/A  \r\n/B # c\r\n", " /X /A /B /Y "},
  };
  for (const Case& c : cases) {
    tree_.write("opts.cmd", c.content);
    EXPECT_EQ(assemble_ok({"/X", "@opts.cmd", "/Y"}), c.text) << c.name;
  }
}

TEST_F(Assembly, CommandFileByItsFullPath) {
  tree_.write("sub/o.cmd", "/A\n");
  std::string dos;
  ASSERT_TRUE(host_to_dos(tree_.at("sub/o.cmd"), &dos));
  EXPECT_EQ(assemble_ok({"@" + dos}), " /A ");
}

TEST_F(Assembly, MissingCommandFileStopsTheAssembly) {
  tree_.write("later.cmd", "/LATER\n");
  CommandText text;
  std::string err;
  // later.cmd exists, so /LATER would appear if the assembly went on after the missing file.
  EXPECT_EQ(assemble({"/KEEP", "@missing.cmd", "@later.cmd", "/EXEC"}, &text, &err), 0);
  EXPECT_STREQ(text.c_str(), " /KEEP ");
  EXPECT_EQ(err, notopend("ZARBEL", "missing.cmd"));
}

TEST_F(Assembly, MessageNamesTheProgramAndAnEmptyName) {
  CommandText text;
  std::string err;
  EXPECT_EQ(assemble({"@"}, &text, &err, "C:\\TOOLS\\kopi.exe"), 0);
  EXPECT_EQ(err, notopend("KOPI", ""));
}

TEST_F(Assembly, TextPastItsLimitIsRefusedNotCut) {
  // 1 + 46 * 11 = 507 characters fit; the 47th argument would pass 512.
  std::vector<std::string> args(50, "/ABCDEFGHI");
  CommandText text;
  std::string err;
  EXPECT_EQ(assemble(args, &text, &err), 0);
  EXPECT_EQ(err, over_line());
  EXPECT_EQ(text.size(), 507u);

  // Exactly 512 is still fine.
  EXPECT_EQ(assemble_ok({std::string(510, 'a')}).size(), 512u);

  // An overflow already met while reading the configuration is reported too.
  CommandText full;
  // 512 characters are accepted whole; it is the leading blank of the next assembly that no longer
  // fits.
  full.append(std::string(kCommandTextMax, 'c'));
  EXPECT_EQ(assemble({}, &full, &err), 0);
  EXPECT_EQ(err, over_line());
}

TEST_F(Assembly, OverflowInACommandFileStopsBeforeTheNextFile) {
  // Each line takes 202 characters and a blank. After the first two the text holds 407, and the
  // third would make 610. No message about missing.cmd is expected, as the assembly ends before
  // it.
  tree_.write("big.cmd", "/A" + std::string(200, 'a') + "\n/B" + std::string(200, 'b') + "\n/C" +
                             std::string(200, 'c') + "\n");
  CommandText text;
  std::string err;
  EXPECT_EQ(assemble({"@big.cmd", "@missing.cmd"}, &text, &err), 0);
  EXPECT_EQ(err, over_line());
  EXPECT_EQ(text.size(), 1u + 2 * 203);
}

TEST_F(Assembly, LongOptionLineInACommandFile) {
  // The long line has 307 characters, so its first piece ends at 255 and /NOEXEC lies in the
  // second. The text is refused although its 512 characters are far from used up.
  tree_.write("long.cmd", "/A\n/EXCLUDE=" + std::string(290, 'x') + " /NOEXEC\n");
  CommandText text;
  std::string err;
  EXPECT_EQ(assemble({"@long.cmd"}, &text, &err), 0);
  EXPECT_EQ(err, over_line());

  // An indented long line stays ignored, its rest included.
  tree_.write("long.cmd", "  " + std::string(260, 'x') + "/NOEXEC\n/A\n");
  EXPECT_EQ(assemble_ok({"@long.cmd"}), " /A ");
}

TEST_F(Assembly, ReadOptionLinesStopsAtAHeader) {
  tree_.write("s.ini", "/A\nx\n[next]\n/B\n");
  LineFile file;
  ASSERT_EQ(lf_open(posix_host(), &file, "s.ini", "r"), 1);
  CommandText text;
  EXPECT_EQ(read_option_lines(&file, &text), 1);
  EXPECT_STREQ(text.c_str(), "/A ");
  char line[kLineBufferSize];
  ASSERT_EQ(lf_next_line(&file, line), 1);
  EXPECT_STREQ(line, "[next]");
  EXPECT_EQ(read_option_lines(&file, &text), 0);
  EXPECT_STREQ(text.c_str(), "/A /B ");
  lf_close(&file);
}

TEST(ProgramBaseName, FileNamePartUpperCased) {
  // Seven letters and a double-byte character make nine bytes, so that character is dropped whole.
  // The byte 0x61 in the next case is a trail byte, not an 'a', and stays as it is. The literal is
  // split because "\x61bc" would be read as one hex escape.
  const std::pair<const char*, const char*> cases[] = {
      {"zarbel", "ZARBEL"},
      {"/usr/local/bin/zarbel", "ZARBEL"},
      {"./zarbel", "ZARBEL"},
      {"C:\\TOOLS\\zarbel.exe", "ZARBEL"},
      {"C:zarbel.EXE", "ZARBEL"},
      {"longprogramname.exe", "LONGPROG"},
      {"abcdefg\x83\x41.exe", "ABCDEFG"},
      {"\x83\x61" "bc", "\x83\x61" "BC"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(program_base_name(c.first), c.second) << c.first;
  EXPECT_EQ(program_base_name(nullptr), "");
}

}  // namespace
