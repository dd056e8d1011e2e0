// zarbel's core run against host faults (FaultHost), as an ordinary user
// would meet them: a response file or PELTIX.INI that cannot be opened,
// a work directory that cannot be locked, a lister that cannot be started.
// Each run is in a child of its own: the run catches stop signals and
// keeps process-wide state.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/run_sequence.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

constexpr int kExitFailed = 1;

class ZarbelFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.mkdir("work");
    t_.write("tree/A.TXT", "a");
    t_.mkdir("bin");
    // A lister that is found; no case here gets as far as running it.
    testutil::write_script(t_.at("bin/KOLP.EXE"), "exit 9\n");
  }
  struct Run {
    int exit_code;
    std::string out;  // standard output and error
  };
  // zarbel with `words` after its name, its host placed in the tree and
  // then armed by `arm`.
  Run run(const std::vector<std::string>& args, const std::function<void(testutil::FaultHost&)>& arm) {
    testutil::FaultHost host;
    host.fix_env("DOSDRIVES", "C=" + t_.path());
    host.fix_cwd(t_.at("work"));
    host.fix_env("TMP", "C:\\work");
    host.fix_env("PATH", t_.at("bin"));
    host.fix_env("COMSPEC", std::nullopt);
    host.fix_env("LC_ALL", "en_US.UTF-8");
    arm(host);
    std::vector<std::string> words{"zarbel"};
    words.insert(words.end(), args.begin(), args.end());
    const std::string out_path = t_.at("out.txt");
    pid_t pid = fork();
    if (pid == 0) {
      int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      int rc = zarbel_run(host, static_cast<int>(words.size()), argv.data());
      exit(rc);  // flushes the console
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, t_.read("out.txt")};
  }
  testutil::TempTree t_;
};

TEST_F(ZarbelFaultTest, AResponseFileThatCannotBeOpenedEndsTheRun) {
  t_.write("work/OPTS.CMD", "[zarbel]\n/KEEP\n");
  for (int err : {EACCES, EMFILE}) {
    SCOPED_TRACE(err);
    Run r = run({"@OPTS.CMD", "C:\\tree"}, [err](testutil::FaultHost& h) { h.fail_open("OPTS.CMD", err); });
    EXPECT_EQ(r.exit_code, kExitFailed);
    EXPECT_NE(r.out.find("NOTOPEND, cannot open the file: OPTS.CMD"), std::string::npos) << r.out;
  }
}

TEST_F(ZarbelFaultTest, AListerResponseFileThatCannotBeMadeEndsTheRun) {
  for (int err : {EACCES, EMFILE}) {
    SCOPED_TRACE(err);
    Run r = run({"C:\\tree"}, [err](testutil::FaultHost& h) { h.fail_open("_KOLP_.RES", err); });
    EXPECT_EQ(r.exit_code, kExitFailed);
    EXPECT_NE(r.out.find("Output File(C:\\work\\_KOLP_.RES) not Created"), std::string::npos) << r.out;
    EXPECT_FALSE(t_.exists("work/_KOLP_.RES"));
    EXPECT_FALSE(t_.exists("work/_ZARBEL_.LCK"));
  }
}

TEST_F(ZarbelFaultTest, APeltixIniThatCannotBeOpenedIsNoFile) {
  // Read, it asks for the help screen; not read, the run goes on to the
  // lister, which cannot be started here.
  t_.write("work/PELTIX.INI", "[zarbel]\n/HELP\n");
  auto no_start = [](testutil::FaultHost& h) { h.fail_start(EAGAIN, 0); };
  Run read = run({"C:\\tree"}, no_start);
  EXPECT_EQ(read.exit_code, kExitFailed);
  EXPECT_NE(read.out.find("ZARBEL Version"), std::string::npos) << read.out;
  for (int err : {EACCES, EMFILE}) {
    SCOPED_TRACE(err);
    Run r = run({"C:\\tree"}, [&](testutil::FaultHost& h) {
      no_start(h);
      h.fail_open("PELTIX.INI", err);
    });
    EXPECT_EQ(r.exit_code, kExitFailed);
    EXPECT_EQ(r.out.find("ZARBEL Version"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("The lister (KOLP.EXE) cannot be started"), std::string::npos) << r.out;
  }
}

TEST_F(ZarbelFaultTest, AWorkDirectoryLockThatFailsEndsTheRun) {
  struct Case {
    int err;
    const char* message;
  } cases[] = {
      {EWOULDBLOCK, "The work directory (C:\\work\\) is in use by another run"},
      {ENOLCK, "Output File(C:\\work\\_KOLP_.RES) not Created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Run r = run({"C:\\tree"}, [&c](testutil::FaultHost& h) { h.fail_lock(c.err); });
    EXPECT_EQ(r.exit_code, kExitFailed);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(t_.exists("work/_KOLP_.RES"));
  }
}

TEST_F(ZarbelFaultTest, AListerThatCannotBeStartedEndsTheRun) {
  // No process at all: the driver says so. A program that will not run
  // goes to the interpreter next, which says it knows no such command.
  struct Case {
    int fork_err, exec_err;
    const char* message;
  } cases[] = {
      {EAGAIN, 0, "The lister (KOLP.EXE) cannot be started"},
      {0, ENOENT, "Bad command or file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Run r = run({"C:\\tree"}, [&c](testutil::FaultHost& h) { h.fail_start(c.fork_err, c.exec_err); });
    EXPECT_EQ(r.exit_code, kExitFailed);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(t_.exists("work/_KOLP_.RES"));
  }
}

}  // namespace
