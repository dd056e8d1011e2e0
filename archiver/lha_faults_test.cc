// LHA.EXE's core run in this process against a host that refuses, as an
// ordinary user meets it: a file or folder that cannot be made on
// extraction, an input that cannot be opened, an archive lock that cannot
// be taken, an archive that cannot be opened. Each is named, the rest is
// done, and the exit code says so; extraction is run on one thread and on
// several, which share the host.
#include "archiver/lha_run.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/host_fs.h"
#include "platform/host_posix.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

using Call = testutil::FaultHost::Call;

constexpr int kExitDone = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitCommandFailed = 2;

// Stored with -x: the files under C:\src, SUB a folder member of its own.
const std::vector<std::string> kStored = {"A.TXT", "SUB\\B.TXT", "SUB\\C.TXT", "SUB\\D.TXT", "Z.TXT"};

class LhaFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.write("src/A.TXT", "a\n");
    t_.write("src/SUB/B.TXT", "b\n");
    t_.write("src/SUB/C.TXT", "c\n");
    t_.write("src/SUB/D.TXT", "d\n");
    t_.write("src/Z.TXT", "z\n");
  }
  struct Run {
    int exit_code;
    std::string out, err;
  };
  // LHA.EXE with `words`, C: mapped to the tree and C:\src the current folder.
  Run run(testutil::FaultHost& host, std::vector<std::string> words) {
    host.fix_env("DOSDRIVES", "C=" + t_.path());
    host.fix_cwd(t_.at("src"));
    words.insert(words.begin(), "LHA.EXE");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = lha_run(host, static_cast<int>(words.size()), argv.data());
    console_flush(ConsoleStream::kOut);
    console_flush(ConsoleStream::kErr);
    Run r{rc, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return r;
  }
  Run add(testutil::FaultHost& host, const std::string& archive) {
    std::vector<std::string> words{"a", "-x", "-n", archive};
    words.insert(words.end(), kStored.begin(), kStored.end());
    return run(host, words);
  }
  // The members' names as "l" lists them.
  std::string listing(const std::string& archive) {
    testutil::FaultHost sound;
    Run r = run(sound, {"l", archive});
    EXPECT_EQ(r.exit_code, kExitDone) << r.err;
    return r.out;
  }
  std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    host_list_dir(posix_host(), dir.empty() ? t_.path() : t_.at(dir), &out);
    return out;
  }
  void make_archive() {
    testutil::FaultHost sound;
    Run r = add(sound, "C:\\ARC.LZH");
    ASSERT_EQ(r.exit_code, kExitDone) << r.err;
  }
  testutil::TempTree t_;
};

bool lists(const std::string& listing, const std::string& name) {
  return listing.find(" " + name + "\n") != std::string::npos;
}

TEST_F(LhaFaultTest, ExtractionNamesWhatCannotBeMadeAndMakesTheRest) {
  make_archive();
  struct Case {
    const char* name;
    std::function<void(testutil::FaultHost&)> arm;
    std::string err;                  // what is said, in order
    std::vector<std::string> made;    // below the target, each with its bytes
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"a file's name cannot be linked",
       [](testutil::FaultHost& h) { h.fail_named(Call::kLink, "C.TXT", EACCES); },
       "LHA: error: SUB\\C.TXT: cannot be created (cannot write it)\n"
       "LHA: error: 1 member(s) of C:\\ARC.LZH failed\n",
       {"A.TXT", "SUB/B.TXT", "SUB/D.TXT", "Z.TXT"},
       {"SUB/C.TXT"}},
      {"no nameless file, and the new file's rename fails",
       [](testutil::FaultHost& h) {
         h.fail_open(".", EMFILE);
         h.fail_named(Call::kRename, "C.TXT", EACCES);
       },
       "LHA: error: SUB\\C.TXT: cannot be created (cannot write it)\n"
       "LHA: error: 1 member(s) of C:\\ARC.LZH failed\n",
       {"A.TXT", "SUB/B.TXT", "SUB/D.TXT", "Z.TXT"},
       {"SUB/C.TXT"}},
      {"the folder cannot be opened",
       [](testutil::FaultHost& h) { h.fail_open("SUB", EACCES); },
       "LHA: error: SUB\\: cannot be created (cannot make its directory)\n"
       "LHA: error: SUB\\B.TXT: cannot be created (cannot make its directory)\n"
       "LHA: error: SUB\\C.TXT: cannot be created (cannot make its directory)\n"
       "LHA: error: SUB\\D.TXT: cannot be created (cannot make its directory)\n"
       "LHA: error: 4 member(s) of C:\\ARC.LZH failed\n",
       {"A.TXT", "Z.TXT"},
       {"SUB"}},
  };
  int target = 0;
  for (const char* threads : {"1", "4"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
      const std::string dir = "out" + std::to_string(++target);
      testutil::FaultHost host;
      host.fix_env("LHA_THREADS", threads);
      c.arm(host);
      Run r = run(host, {"x", "-n", "C:\\ARC.LZH", "C:\\" + dir + "\\"});
      EXPECT_EQ(r.exit_code, kExitSomeFailed);
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
      for (const std::string& f : c.made) EXPECT_EQ(t_.read(dir + "/" + f), t_.read("src/" + f)) << f;
      for (const std::string& f : c.absent) EXPECT_FALSE(t_.exists(dir + "/" + f)) << f;
      // Nothing half made is left behind under another name.
      EXPECT_EQ(names(dir), c.absent == std::vector<std::string>{"SUB"}
                                 ? (std::vector<std::string>{"A.TXT", "Z.TXT"})
                                 : (std::vector<std::string>{"A.TXT", "SUB", "Z.TXT"}));
      if (t_.exists(dir + "/SUB")) {
        EXPECT_EQ(names(dir + "/SUB"), (std::vector<std::string>{"B.TXT", "D.TXT"}));
      }
    }
  }
}

TEST_F(LhaFaultTest, AnInputThatCannotBeOpenedIsNamedAndTheRestStored) {
  for (int err : {EACCES, EMFILE}) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::to_string(err) + ", threads " + threads);
      testutil::FaultHost host;
      host.fix_env("LHA_THREADS", threads);
      host.fail_open("C.TXT", err);
      Run r = add(host, "C:\\NEW.LZH");
      EXPECT_EQ(r.exit_code, kExitSomeFailed);
      EXPECT_EQ(r.err.substr(0, r.err.find("LHA: 4 files")),
                "LHA: error: SUB\\C.TXT: cannot be read\n"
                "LHA: error: 1 file(s) left out of C:\\NEW.LZH\n");
      const std::string l = listing("C:\\NEW.LZH");
      for (const char* m : {"A.TXT", "SUB", "SUB/B.TXT", "SUB/D.TXT", "Z.TXT"}) EXPECT_TRUE(lists(l, m)) << m << l;
      EXPECT_FALSE(lists(l, "SUB/C.TXT")) << l;
      std::remove(t_.at("NEW.LZH").c_str());
    }
  }
}

// The update never starts: the old archive stays as it was and no new one
// is left beside it. The empty lock file of an archive not made yet stays
// (it may be another run's; the next run takes it over).
TEST_F(LhaFaultTest, AnArchiveLockThatCannotBeTakenEndsTheRun) {
  make_archive();
  const std::string before = t_.read("ARC.LZH");
  const std::vector<std::string> files = names("");
  struct Case {
    const char* archive;
    int err;
    const char* why;
  } cases[] = {
      {"ARC.LZH", ENOLCK, "cannot lock: No locks available"},
      {"ARC.LZH", EACCES, "cannot lock: Permission denied"},
      {"NONE.LZH", ENOLCK, "cannot lock: No locks available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " " + c.why);
    testutil::FaultHost host;
    host.fail_lock(c.err);
    Run r = add(host, std::string("C:\\") + c.archive);
    EXPECT_EQ(r.exit_code, kExitCommandFailed);
    EXPECT_EQ(r.err, std::string("LHA: error: C:\\") + c.archive + ": the archive cannot be written (" + c.why + ")\n");
    EXPECT_TRUE(t_.read("ARC.LZH") == before);
    std::vector<std::string> left = names("");
    if (c.archive == std::string("NONE.LZH")) {
      EXPECT_EQ(left.front(), ".NONE.LZH.lha-lock");
      left.erase(left.begin());
    }
    EXPECT_EQ(left, files);
  }
}

TEST_F(LhaFaultTest, AnArchiveThatCannotBeOpenedIsNamed) {
  make_archive();
  const std::string before = t_.read("ARC.LZH");
  for (int err : {EACCES, EMFILE}) {
    for (const char* cmd : {"l", "t", "x", "e"}) {
      SCOPED_TRACE(std::string(cmd) + " " + std::to_string(err));
      testutil::FaultHost host;
      host.fail_open("ARC.LZH", err);
      Run r = run(host, {cmd, "C:\\ARC.LZH", "C:\\out\\"});
      EXPECT_EQ(r.exit_code, kExitCommandFailed);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "LHA: error: C:\\ARC.LZH: the archive cannot be read\n");
      EXPECT_FALSE(t_.exists("out"));
    }
    // "a" opens it to lock it first.
    testutil::FaultHost host;
    host.fail_open("ARC.LZH", err);
    Run r = add(host, "C:\\ARC.LZH");
    EXPECT_EQ(r.exit_code, kExitCommandFailed);
    EXPECT_EQ(r.err, "LHA: error: C:\\ARC.LZH: the archive cannot be written (cannot open: " +
                         std::string(err == EACCES ? "Permission denied" : "Too many open files") + ")\n");
    EXPECT_TRUE(t_.read("ARC.LZH") == before);
  }
}

}  // namespace
