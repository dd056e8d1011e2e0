// What a user installs: the manual pages as man renders them, the tree that
// `cmake --install` makes, and the Debian package that cpack makes, read back
// with dpkg-deb. Also the lines that end a ctest run with the reasons of the
// tests it skipped.
#include <sys/stat.h>

#include <fstream>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

// The tests below loop over these names to find the source page, the installed files and the
// package contents. The package must hold exactly these programs and their pages, so a program
// added to the install rules has to be added here too, or the comparison of file maps fails.
const std::vector<std::string> kPrograms = {"zarbel", "KOLP.EXE", "LHA.EXE"};

// The path leads into the source tree, so a page can be rendered before anything is installed, and
// the installed copy has something independent to be compared with.
std::string page_source(const std::string& program) {
  return std::string(ZARBEL_SOURCE_DIR) + "/man/" + program + ".1";
}

// The sections a reader of any section-1 page looks for, in this order.
const std::vector<std::string> kSections = {"NAME",         "SYNOPSIS",    "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                            "ENVIRONMENT", "FILES",       "EXAMPLES",    "SEE ALSO"};

class InstallTest : public E2E {};

TEST_F(InstallTest, ManPagesRenderWithoutWarnings) {
  if (!testutil::have_command("man")) GTEST_SKIP() << "man is not installed (scripts/test.sh installs man-db)";
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    testutil::ProgramOptions o;
    // An empty MANROFFSEQ keeps man from running preprocessors such as tbl by default, so a page
    // that needs one has to ask for it itself. The fixed width and locale make the text
    // independent of the terminal running the test.
    o.env["MANROFFSEQ"] = "";
    o.env["MANWIDTH"] = "80";
    o.env["LC_ALL"] = "C.UTF-8";
    auto r = testutil::run_program({"man", "--warnings", "-E", "UTF-8", "-l", page_source(program)}, o);
    EXPECT_EQ(0, r.exit_code) << r.err;
    // groff can warn and man still exit with 0, so the error stream has to be empty as well.
    EXPECT_EQ("", r.err) << "man or groff warned";
    size_t at = 0;
    for (const std::string& section : kSections) {
      // The newlines on both sides match a heading alone on an unindented line, not the same word
      // in running text. Each search starts at the heading found before, which enforces the order;
      // a missing heading leaves the position alone, so the later ones are still checked.
      size_t found = r.out.find("\n" + section + "\n", at);
      EXPECT_NE(std::string::npos, found) << section << " missing or out of order:\n" << r.out;
      if (found != std::string::npos) at = found;
    }
    // The arguments that ask for help or the version, whatever else the page says.
    for (const char* word : {"--help", "-h", "--version"})
      EXPECT_NE(std::string::npos, r.out.find(word)) << word << "\n" << r.out;
    EXPECT_NE(std::string::npos, r.out.find(program + " - ")) << "NAME line\n" << r.out;
  }
}

TEST_F(InstallTest, CmakeInstallPutsProgramsAndPagesWhereManFindsThem) {
  const std::string prefix = at("prefix");
  // This runs the install rules of the finished build tree. --prefix overrides the configured
  // prefix, so the files land in the test's own folder and no root rights are needed.
  auto r = testutil::run_program({ZARBEL_CMAKE, "--install", ZARBEL_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(0, r.exit_code) << r.out << r.err;
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    struct stat st;
    ASSERT_EQ(0, ::stat((prefix + "/bin/" + program).c_str(), &st));
    EXPECT_NE(0u, st.st_mode & 0111) << "not executable";
    const std::string page = prefix + "/share/man/man1/" + program + ".1";
    // The page must arrive byte for byte, so an install rule that compressed or rewrote it would
    // fail here.
    EXPECT_EQ(testutil::read_file(page_source(program)), testutil::read_file(page));
    if (testutil::have_command("man")) {
      // `man KOLP.EXE` must find KOLP.EXE.1, not take ".EXE" for a section.
      testutil::ProgramOptions o;
      // MANPATH replaces the system's search path, so a page already installed on the host cannot
      // answer instead.
      o.env["MANPATH"] = prefix + "/share/man";
      auto w = testutil::run_program({"man", "-w", program}, o);
      EXPECT_EQ(0, w.exit_code) << w.err;
      EXPECT_EQ(page + "\n", w.out);
    }
  }
}

TEST_F(InstallTest, DebianPackageHoldsTheProgramsAndPages) {
  if (!testutil::have_command("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed (Debian's dpkg has it)";
  const std::string out = at("package");
  testutil::ProgramOptions o;
  o.cwd = at("");
  // The config path is absolute because cpack runs in the test's folder, not in the build tree. -G
  // picks the Debian generator whatever the config lists, and -B sends the package to the folder
  // searched next.
  auto r = testutil::run_program(
      {ZARBEL_CPACK, "-G", "DEB", "--config", std::string(ZARBEL_BUILD_DIR) + "/CPackConfig.cmake", "-B", out}, o);
  ASSERT_EQ(0, r.exit_code) << r.out << r.err;
  std::string deb;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".deb") deb = e.path().string();
  ASSERT_FALSE(deb.empty()) << r.out;

  auto listing = testutil::run_program({"dpkg-deb", "-c", deb});
  ASSERT_EQ(0, listing.exit_code) << listing.err;
  // "-rwxr-xr-x root/root 311104 2026-01-01 10:00 ./usr/bin/zarbel": mode and path.
  std::map<std::string, std::string> files;
  for (const std::string& line : sorted_lines(listing.out)) {
    // The path starts after the last " ./", so the sample line above gives the key
    // "usr/bin/zarbel" and the value "-rwxr-xr-x". Directories are skipped, as only files are
    // compared.
    size_t path = line.rfind(" ./");
    if (line.empty() || line[0] == 'd' || path == std::string::npos) continue;
    files[line.substr(path + 3)] = line.substr(0, 10);
  }
  std::map<std::string, std::string> want;
  for (const std::string& program : kPrograms) {
    want["usr/bin/" + program] = "-rwxr-xr-x";
    want["usr/share/man/man1/" + program + ".1"] = "-rw-r--r--";
  }
  // Comparing whole maps catches a missing file, a wrong mode and also a stray extra file.
  EXPECT_EQ(want, files) << listing.out;

  auto fields = testutil::run_program({"dpkg-deb", "-f", deb, "Package", "Version", "Maintainer", "Depends"});
  ASSERT_EQ(0, fields.exit_code) << fields.err;
  EXPECT_NE(std::string::npos, fields.out.find("Package: zarbel\n")) << fields.out;
  // ZARBEL_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time. The closing newline rejects a longer version that merely starts the same.
  EXPECT_NE(std::string::npos, fields.out.find("Version: " ZARBEL_VERSION "\n")) << fields.out;
  EXPECT_NE(std::string::npos, fields.out.find("Maintainer: ")) << fields.out;
  EXPECT_NE(std::string::npos, fields.out.find("libstdc++6")) << fields.out;

  // The packaged programs run, side by side as installed.
  auto x = testutil::run_program({"dpkg-deb", "-x", deb, at("root")});
  ASSERT_EQ(0, x.exit_code) << x.err;
  tree_.write("in/A.TXT", "packaged\n");
  Env e = env();
  testutil::ProgramOptions run;
  run.env = e;
  // The unpacked folder comes first and the build's bin folder is left out, so zarbel cannot pick
  // up the helpers from the build by mistake.
  run.env["PATH"] = at("root/usr/bin") + ":/usr/bin:/bin";
  run.cwd = at("");
  auto made = testutil::run_program({at("root/usr/bin/zarbel"), "/SINCE=80-01-01", "C:\\in\\", "C:\\out\\P.LZH"}, run);
  EXPECT_EQ(0, made.exit_code) << iconv_text(made.out + made.err, "CP932", "UTF-8");
  auto t = testutil::run_program({at("root/usr/bin/LHA.EXE"), "t", "C:\\out\\P.LZH"}, run);
  EXPECT_EQ(0, t.exit_code) << t.out << t.err;
}

// A ctest log with a skipped GoogleTest test, a skipped test of another kind,
// and a passed one that mentions skipping in its output.
TEST_F(InstallTest, SkipReasonsAreReadFromTheCtestLog) {
  // Builds one test's record. The output must end in a newline, because the end mark follows it
  // directly. The total stays 3 even in the logs below that hold a single record.
  auto block = [](int n, const std::string& name, const std::string& output, const std::string& result) {
    return std::to_string(n) + "/3 Testing: " + name + "\n" + std::to_string(n) + "/3 Test: " + name +
           "\nCommand: \"/x/e2e_test\" \"--gtest_filter=" + name + "\"\nDirectory: /x\n\"" + name +
           "\" start time: Jan 01 10:00 UTC\nOutput:\n"
           "----------------------------------------------------------\n" +
           output + "<end of output>\nTest time =   0.01 sec\n"
           "----------------------------------------------------------\n" +
           result + "\"" + name + "\" end time: Jan 01 10:00 UTC\n\"" + name +
           "\" time elapsed: 00:00:00\n----------------------------------------------------------\n\n";
  };
  const std::string skipped =
      "Test Pass Reason:\nSkip regular expression found in output. Regex=[\\[  SKIPPED \\]]\n";
  // The first reason spans two lines and contains a semicolon, which CMake treats as a list
  // separator; it must come out as one line with the semicolon kept. The third test prints
  // "Skipped" but its result is a pass, so it must not be listed.
  const std::string log =
      "Start testing: Jan 01 10:00 UTC\n----------------------------------------------------------\n" +
      block(1, "LhaSamples.ReadEvery",
            "Running main() from gmock_main.cc\n[ RUN      ] LhaSamples.ReadEvery\n"
            "/src/archiver/lha_samples_test.cc:20: Skipped\nthe shared folder (/nowhere; x) is absent;\n"
            "  configure with -DZARBEL_SHARED_DIR=<folder>\n\n[  SKIPPED ] LhaSamples.ReadEvery (0 ms)\n"
            "[==========] 1 test from 1 test suite ran. (0 ms total)\n[  PASSED  ] 0 tests.\n"
            "[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] LhaSamples.ReadEvery\n",
            skipped) +
      block(2, "plain_skip", "[  SKIPPED ] by hand\n", skipped) +
      block(3, "Other.Passes", "[ RUN      ] Other.Passes\nnothing: Skipped\n[       OK ] Other.Passes\n",
            "Test Passed.\n") +
      "End testing: Jan 01 10:00 UTC\n";
  tree_.write("LastTest.log", log);
  // The -D definition has to stand before -P, or the script does not see LOG.
  auto r = testutil::run_program({ZARBEL_CMAKE, "-DLOG=" + at("LastTest.log"), "-P",
                                  std::string(ZARBEL_SOURCE_DIR) + "/cmake/SkipReasons.cmake"});
  EXPECT_EQ(0, r.exit_code) << r.err;
  EXPECT_EQ("Skipped tests, and why:\n"
            "  LhaSamples.ReadEvery: the shared folder (/nowhere; x) is absent; configure with "
            "-DZARBEL_SHARED_DIR=<folder>\n"
            "  plain_skip: (no reason given)\n",
            r.out + r.err);

  // While ctest runs, its log of this run is LastTest.log.tmp, beside the old one.
  tree_.write("Running.log", log);
  // LOG still names the old file, which holds two skips, while the .tmp holds none. Empty output
  // therefore shows that the old log was passed over.
  tree_.write("Running.log.tmp", block(1, "Other.Passes", "fine\n", "Test Passed.\n"));
  auto running = testutil::run_program({ZARBEL_CMAKE, "-DLOG=" + at("Running.log"), "-P",
                                        std::string(ZARBEL_SOURCE_DIR) + "/cmake/SkipReasons.cmake"});
  EXPECT_EQ(0, running.exit_code);
  EXPECT_EQ("", running.out + running.err) << "the old log was read";

  // A run that skipped nothing adds nothing.
  tree_.write("Clean.log", block(1, "Other.Passes", "fine\n", "Test Passed.\n"));
  auto clean = testutil::run_program({ZARBEL_CMAKE, "-DLOG=" + at("Clean.log"), "-P",
                                      std::string(ZARBEL_SOURCE_DIR) + "/cmake/SkipReasons.cmake"});
  EXPECT_EQ(0, clean.exit_code);
  // Not even the heading may appear when there is nothing to list.
  EXPECT_EQ("", clean.out + clean.err);
}

}  // namespace
}  // namespace e2e
