#include "config/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dosview/drives.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"
#include "platform/host_posix.h"

namespace {

// A work folder "cwd" made current, and the program in "bin".
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path().string();
    tree_.mkdir("cwd");
    tree_.mkdir("bin");
    testutil::map_drives("", tree_.at("cwd"));
    argv0_ = tree_.at("bin/zarbel");
  }
  void TearDown() override { testutil::map_drives("", saved_cwd_); }

  std::string read_with(const std::string& content, int* result = nullptr) {
    tree_.write("cwd/PELTIX.INI", content);
    CommandText text;
    int r = config_read(posix_host(), argv0_.c_str(), &text);
    if (result) *result = r;
    EXPECT_FALSE(text.overflowed());
    return text.c_str();
  }

  testutil::TempTree tree_;
  std::string argv0_;
  std::string saved_cwd_;
};

TEST_F(ConfigFile, CurrentDirectoryWinsOverTheProgramsDirectory) {
  tree_.write("cwd/PELTIX.INI", "[zarbel]\n/HERE\n");
  tree_.write("bin/PELTIX.INI", "[zarbel]\n/THERE\n");
  CommandText text;
  EXPECT_EQ(config_read(posix_host(), argv0_.c_str(), &text), 1);
  EXPECT_STREQ(text.c_str(), "/HERE ");
}

TEST_F(ConfigFile, ProgramsDirectoryWhenTheCurrentOneHasNone) {
  tree_.write("bin/PELTIX.INI", "[zarbel]\n/THERE\n");
  for (const std::string& argv0 : {argv0_, std::string("../bin/zarbel")}) {
    CommandText text;
    EXPECT_EQ(config_read(posix_host(), argv0.c_str(), &text), 1) << argv0;
    EXPECT_STREQ(text.c_str(), "/THERE ") << argv0;
  }
  // A folder named PELTIX.INI cannot be read: the next place is tried.
  tree_.mkdir("cwd/PELTIX.INI");
  CommandText text;
  EXPECT_EQ(config_read(posix_host(), argv0_.c_str(), &text), 1);
  EXPECT_STREQ(text.c_str(), "/THERE ");
}

TEST_F(ConfigFile, NoFileAnywhereIsNoError) {
  CommandText text;
  EXPECT_EQ(config_read(posix_host(), argv0_.c_str(), &text), 0);
  EXPECT_STREQ(text.c_str(), "");
  EXPECT_EQ(config_read(posix_host(), "", &text), 0);
}

TEST_F(ConfigFile, ReadsEveryZarbelSectionInFileOrder) {
  int result = 0;
  // /ABOVE_FIRST_HEADER is passed over because config_read gives no default handler. "[zarbelx]"
  // counts as ours because only the beginning of the name is compared, and /LAST is taken although
  // no line end follows it.
  std::string text = read_with(
      "/ABOVE_FIRST_HEADER\n"
      "[zarbel]\n"
      "/A\n"
      "[other]\n"
      "/NOT_OURS\n"
      "[ZARBEL]\n"
      "/KEEP    # keep the lists\n"
      "  /INDENTED\n"
      "not an option\n"
      "\n"
      "   # comment line\n"
      "/EXEC /DELETE\t \n"
      "[Peltix]\n"
      "DEBUG OFF\n"
      "[zarbel] repeated\n"
      "[zarbelx]\n"
      "/LAST",
      &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(text, "/A /KEEP /EXEC /DELETE /LAST ");
}

TEST_F(ConfigFile, CrLfFileReadsLikeLfFile) {
  const std::string lf = "[peltix]\nDEBUG OFF\n[zarbel]\n/A # c\n\n  /B\n/C  \n[x]\n/D\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // /B is indented and /D stands under [x], so neither is taken.
  EXPECT_EQ(read_with(lf), "/A /C ");
  EXPECT_EQ(read_with(crlf), "/A /C ");
}

TEST_F(ConfigFile, DebugSettingTakesTheLastDebugLine) {
  struct Case {
    std::vector<std::string> lines;
    int debug;
  };
  // A leading DEBUG ON makes a later 0 the work of the second line. "DEBUG=ON" changes nothing,
  // giving 1 after ON but 0 after OFF, whereas "DEBUG = ON" does count as a DEBUG line and, its
  // value not being exactly "ON", sets 0.
  const Case cases[] = {
      {{"DEBUG ON"}, 1},
      {{"debug ON"}, 1},
      {{"DEBUG ON", "DEBUG on"}, 0},
      {{"DEBUG ON", "DEBUG = ON"}, 0},
      {{"DEBUG ON", "DEBUG"}, 0},
      {{"DEBUG ON", "DEBUG=ON"}, 1},
      {{"DEBUG OFF", "DEBUG=ON"}, 0},
      {{"DEBUG ON", "OTHER OFF", "# DEBUG OFF"}, 1},
      {{"DEBUG \"ON\""}, 1},
  };
  for (const Case& c : cases) {
    std::string content = "[peltix]\n";
    for (const auto& l : c.lines) content += l + "\n";
    // The [zarbel] section after it is still read: the header was pushed back.
    content += "[zarbel]\n/A\n";
    EXPECT_EQ(read_with(content), "/A ") << content;
    EXPECT_EQ(debug_setting(), c.debug) << content;
  }
  // DEBUG lines outside [peltix] do nothing.
  read_with("[peltix]\nDEBUG OFF\n[zarbel]\nDEBUG ON\n[x]\nDEBUG ON\n");
  // The setting was put to OFF first, so a 1 could come only from the DEBUG ON lines outside
  // [peltix].
  EXPECT_EQ(debug_setting(), 0);
}

TEST_F(ConfigFile, LongOptionLineIsRefusedNotCut) {
  // The second piece would otherwise be lost, or read as a line of its own.
  tree_.write("cwd/PELTIX.INI", "[zarbel]\n/A\n/EXCLUDE=" + std::string(290, 'x') + " /NOEXEC\n/B\n");
  CommandText text;
  EXPECT_EQ(config_read(posix_host(), argv0_.c_str(), &text), 1);
  EXPECT_TRUE(text.overflowed());

  // A long line whose rest is only comment loses nothing.
  EXPECT_EQ(read_with("[zarbel]\n/A  # " + std::string(300, 'c') + "\n/B\n"), "/A /B ");
}

// The dispatcher itself, with a table of its own and a default handler.
int g_default_calls = 0;
int g_x_calls = 0;
int count_x(LineFile* file, int16_t argument) {
  EXPECT_EQ(argument, 7);
  ++g_x_calls;
  char line[kLineBufferSize];
  while (lf_next_line(file, line)) {
    if (line[0] == '[') {
      // Without this pushback the dispatcher would never see "[y]", and count_default would be
      // called twice instead of three times.
      lf_unread(file, line);
      return 1;
    }
  }
  return 0;
}
int count_default(LineFile*) {
  ++g_default_calls;
  return 1;
}

TEST_F(ConfigFile, ReadSectionsDispatchesHeadersAndDefaults) {
  tree_.write("cwd/T.INI", "top\n[X]\na\n[y]\nb\n[xx]\n");
  const SectionEntry table[] = {{"x", count_x, 7}};
  LineFile file;
  ASSERT_EQ(lf_open(posix_host(), &file, "T.INI", "r"), 1);
  EXPECT_EQ(read_sections(&file, table, 1, count_default), 1);
  lf_close(&file);
  EXPECT_EQ(g_x_calls, 2);       // [X] and [xx]
  EXPECT_EQ(g_default_calls, 3); // "top", "[y]", "b"

  // Without a default handler, lines outside the sections are passed over.
  g_x_calls = 0;
  ASSERT_EQ(lf_open(posix_host(), &file, "T.INI", "r"), 1);
  EXPECT_EQ(read_sections(&file, table, 1, nullptr), 1);
  lf_close(&file);
  EXPECT_EQ(g_x_calls, 2);
}

TEST(SectionMatches, BeginsWithTheNameInAnyCase) {
  EXPECT_TRUE(section_matches("peltix]", "peltix"));
  EXPECT_TRUE(section_matches("PELTIX]", "peltix"));
  EXPECT_TRUE(section_matches("Peltixanything", "peltix"));
  EXPECT_FALSE(section_matches("pelti]", "peltix"));
  // The text ends before the name does, which is no match.
  EXPECT_FALSE(section_matches("pelt", "peltix"));
  EXPECT_FALSE(section_matches(" peltix]", "peltix"));
}

}  // namespace
