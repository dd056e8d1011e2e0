// KOLP.EXE's core run against host faults (FaultHost), as an ordinary user
// would meet them: an input that cannot be opened, a folder whose read
// fails midway.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/kolp.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

// Calls kolp_run inside the test process, so that a FaultHost can make chosen opens and folder
// reads fail.
class KolpFaultTest : public ::testing::Test {
 protected:
  // The response file and the list live in work, beside the listed tree, so neither can turn up in
  // the list.
  void SetUp() override {
    t_.mkdir("work");
    t_.write("tree/A.TXT", "a");
    t_.write("tree/SUB/B.TXT", "b");
    t_.write("tree/SUB/C.TXT", "c");
    t_.write("tree/Z.TXT", "z");
    // The year 80 has to mean 1980: the files are written just now and must all pass.
    t_.write("work/OPT.RES", "/BAT/NOHEAD/NOTRAIL\n/SINCE=80-01-01\n");
  }
  struct Run {
    int exit_code;
    std::string err;
    std::string list;
  };
  // The lister on C:\tree\...\ with its options from @C:\work\OPT.RES.
  Run run(testutil::FaultHost& host) {
    host.fix_env("DOSDRIVES", "C=" + t_.path());
    host.fix_cwd(t_.at("work"));
    // Keeps the messages in English, as the tests search for their wording.
    host.fix_env("LC_ALL", "C");
    std::vector<std::string> words{"KOLP.EXE", "@C:\\work\\OPT.RES", "/OUT=C:\\work\\LIST.DAT", "C:\\tree\\...\\"};
    std::vector<char*> argv;
    // The pointers lead into words, which must therefore not grow or go away before the run ends.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    int rc = kolp_run(host, static_cast<int>(words.size()), argv.data());
    // A missing list file reads as an empty one; tests that care about the difference ask
    // t_.exists.
    Run r{rc, testing::internal::GetCapturedStderr(), t_.exists("work/LIST.DAT") ? t_.read("work/LIST.DAT") : ""};
    return r;
  }
  testutil::TempTree t_;
};

TEST_F(KolpFaultTest, AResponseFileThatCannotBeOpenedEndsTheRun) {
  for (int err : {EACCES, EMFILE}) {
    SCOPED_TRACE(err);
    testutil::FaultHost host;
    host.fail_open("OPT.RES", err);
    Run r = run(host);
    EXPECT_EQ(r.exit_code, kExitError);
    EXPECT_NE(r.err.find("cannot read the response file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("C:\\work\\OPT.RES"), std::string::npos) << r.err;
    // Options are read before the list file is created, so no empty list is left behind.
    EXPECT_FALSE(t_.exists("work/LIST.DAT"));
  }
}

TEST_F(KolpFaultTest, AStartFolderThatCannotBeOpenedIsNamed) {
  struct Case {
    int err;
    const char* why;
  } cases[] = {{EACCES, "(Permission denied)"}, {EMFILE, "(Too many open files)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testutil::FaultHost host;
    host.fail_open("tree", c.err);
    Run r = run(host);
    // A start that cannot be opened gives 1; the partial code 3 is for losses below a start.
    EXPECT_EQ(r.exit_code, kExitError);
    EXPECT_NE(r.err.find(std::string("cannot read directory ") + c.why), std::string::npos) << r.err;
    EXPECT_EQ(r.list, "");
  }
}

TEST_F(KolpFaultTest, AFolderReadFailingMidwayIsNamedAndTheRestListed) {
  testutil::FaultHost sound;
  // The sound run gives the list to compare with and shows that the tree is listed in full when
  // nothing fails.
  Run whole = run(sound);
  ASSERT_EQ(whole.exit_code, kExitListed) << whole.err;
  for (const char* name : {"A.TXT", "SUB\\B.TXT", "SUB\\C.TXT", "Z.TXT"})
    ASSERT_NE(whole.list.find(name), std::string::npos) << whole.list;

  testutil::FaultHost host;
  host.fail_folder_read("SUB", EIO);
  Run r = run(host);
  EXPECT_EQ(r.exit_code, kExitPartial);
  EXPECT_NE(r.err.find("cannot read directory (Input/output error)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("C:\\tree\\SUB"), std::string::npos) << r.err;
  // The entries read before the failure and every other folder are listed.
  EXPECT_EQ(r.list, whole.list);
}

}  // namespace
