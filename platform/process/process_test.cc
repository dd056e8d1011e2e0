#include "platform/process/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/dosview/drives.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"
#include "tests/testutil/fault_host.h"

namespace {

using testutil::TempTree;
using testutil::write_script;
using Words = std::vector<std::string>;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.mkdir("c/work");
    t_.mkdir("d/bin");
    // The children get the host's environment: what they run and where
    // they log is fixed there.
    host_.fix_env("PATH", t_.at("d/bin") + ":/usr/bin:/bin");
    // Unset, so that a COMSPEC from the caller's environment can't decide a result; the batch
    // tests set their own.
    host_.fix_env("COMSPEC", std::nullopt);
    host_.fix_env("ZB_LOG", t_.at("log"));
    testutil::map_drives("C=" + t_.at("c") + ";D=" + t_.at("d"), t_.at("c/work"));
  }
  // The drive map outlives the fixture object, so it is pointed away from the temporary tree
  // before that goes.
  void TearDown() override { testutil::map_drives("C=/", "/"); }
  // A program that writes its tag and arguments, one a line, to $ZB_LOG.
  void recorder(const std::string& rel, const std::string& tag, int code = 0) {
    // printf repeats its format for each argument, hence one a line. The log is overwritten by
    // each run and shows the last one only. The tag stands in single quotes and must not contain
    // one.
    write_script(t_.at(rel), "printf '%s\\n' '" + tag + "' \"$@\" > \"$ZB_LOG\"\nexit " +
                                 std::to_string(code) + "\n");
  }
  std::string log() { return t_.read("log"); }
  std::string found(const std::string& name, bool program = true) {
    std::string path;
    bool ok = program ? search_program(host_, name, &path) : search_file(host_, name, &path);
    return ok ? path : "(none)";
  }

  TempTree t_;
  testutil::FaultHost host_;
};

// The .EXE on the PATH beats the .BAT in the current directory, because the whole search is done
// for one extension before the next is tried.
TEST_F(ProcessTest, ExtensionsInOrderEachWithTheFullSearch) {
  recorder("c/work/PROG.BAT", "bat");
  recorder("d/bin/PROG.EXE", "exe");
  EXPECT_EQ(found("PROG"), "D:\\bin\\PROG.EXE");
  recorder("d/bin/PROG.COM", "com");
  EXPECT_EQ(found("prog"), "D:\\bin\\PROG.COM");  // as stored
  EXPECT_EQ(found("PROG.BAT"), "C:\\work\\PROG.BAT");
}

TEST_F(ProcessTest, CurrentDirectoryBeforePath) {
  recorder("c/work/TOOL.EXE", "here");
  recorder("d/bin/TOOL.EXE", "path");
  EXPECT_EQ(found("TOOL"), "C:\\work\\TOOL.EXE");
  EXPECT_EQ(found("TOOL.EXE", false), "C:\\work\\TOOL.EXE");
}

TEST_F(ProcessTest, AnUntrustedCurrentDirectoryIsPassedOver) {
  recorder("c/work/PROG.EXE", "here");
  recorder("d/bin/PROG.EXE", "path");
  t_.write("c/work/ONLY.TXT", "x");
  // Write permission for the group (0775) or for others (01777, even with the sticky bit) is
  // enough to lose trust. PROG then comes from the PATH; ONLY.TXT has no second copy there, so it
  // is not found.
  const struct {
    mode_t mode;
    const char* prog;
    const char* only;
  } cases[] = {
      {0700, "C:\\work\\PROG.EXE", "C:\\work\\ONLY.TXT"},
      {01777, "D:\\bin\\PROG.EXE", "(none)"},
      {0775, "D:\\bin\\PROG.EXE", "(none)"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chmod(t_.at("c/work").c_str(), c.mode), 0);
    EXPECT_EQ(found("PROG"), c.prog) << std::oct << c.mode;
    EXPECT_EQ(found("ONLY.TXT", false), c.only) << std::oct << c.mode;
    // A name that points at the folder is still taken as written.
    EXPECT_EQ(found(".\\ONLY.TXT", false), "C:\\work\\ONLY.TXT") << std::oct << c.mode;
  }
  chmod(t_.at("c/work").c_str(), 0755);
}

// Each case in a child of its own: catching stop signals is for the life of
// a process.
int in_child(const std::function<int()>& body) {
  pid_t pid = fork();
  // _exit keeps the copy from running the test program's exit handlers. A failed expectation in
  // the copy would not reach the parent, so each check in a body returns a number of its own; -1
  // means that a signal ended the child.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProcessTest, AfterAStopSignalNothingStarts) {
  recorder("d/bin/PROG.EXE", "ran");
  int code = in_child([this] {
    catch_stop_signals();
    if (stop_signal() != 0) return 10;
    if (program_start(host_, {"PROG"}) != 0) return 11;
    // raise returns only after the handler has run, so the next line already sees the signal.
    raise(SIGHUP);  // caught: this process goes on
    if (stop_signal() != SIGHUP) return 12;
    raise(SIGTERM);
    if (stop_signal() != SIGHUP) return 13;  // the first one counts
    return program_start(host_, {"PROG"}) == kStartFailed ? 0 : 14;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(ProcessTest, AStopEndsTheChildsWholeGroup) {
  // The child waits on a grandchild; the stop reaches both, and both are
  // gone when program_start returns.
  write_script(t_.at("d/bin/SLOW.EXE"),
               "sleep 600 &\necho $! > \"$ZB_LOG.child\"\necho $$ > \"$ZB_LOG\"\nwait\n");
  std::string log = t_.at("log");
  int code = in_child([this, &log] {
    catch_stop_signals();
    pid_t parent = getpid();
    // Forked before the start, since program_start blocks until the child is gone. The killer is
    // not in the child's group, so the reaping there leaves it for the waitpid below.
    pid_t killer = fork();
    if (killer == 0) {
      // Signals the caller once the grandchild is known.
      for (int i = 0; i < 12000 && access((log + ".child").c_str(), F_OK) != 0; ++i) usleep(10000);
      // The shell creates the file before echo writes to it; the pause gives the pid time to
      // arrive. The loop above gives up after 12000 x 10 ms, two minutes, and the signal is sent
      // anyway.
      usleep(10000);
      kill(parent, SIGTERM);
      _exit(0);
    }
    int r = program_start(host_, {"SLOW"});
    waitpid(killer, nullptr, 0);
    if (r != kKilledBySignal) return 20;
    if (stop_signal() != SIGTERM) return 21;
    pid_t grandchild = static_cast<pid_t>(std::atol(testutil::read_file(log + ".child").c_str()));
    // An empty log gives 0, and kill(0, 0) would ask about this process's own group instead of the
    // grandchild.
    if (grandchild <= 1) return 22;
    // Reaped here: no process of that id is left.
    return kill(grandchild, 0) != 0 ? 0 : 23;
  });
  EXPECT_EQ(code, 0);
}

// Without its executable bit the nearer TOOL.EXE is passed over and the search goes on to the
// PATH, instead of stopping with a failure.
TEST_F(ProcessTest, ComAndExeMustBeExecutable) {
  recorder("c/work/TOOL.EXE", "here");
  chmod(t_.at("c/work/TOOL.EXE").c_str(), 0644);
  recorder("d/bin/TOOL.EXE", "path");
  EXPECT_EQ(found("TOOL"), "D:\\bin\\TOOL.EXE");
  EXPECT_EQ(found("TOOL.EXE", false), "C:\\work\\TOOL.EXE");  // a file search asks no more
}

TEST_F(ProcessTest, NamesMatchWithoutCase) {
  recorder("d/bin/kolp.exe", "lower");
  EXPECT_EQ(found("KOLP.EXE"), "D:\\bin\\kolp.exe");
  EXPECT_EQ(program_start(host_, {"KOLP.EXE", "x"}), 0);
  EXPECT_EQ(log(), "lower\nx\n");
}

TEST_F(ProcessTest, APlaceIsTriedOnlyWhereItPoints) {
  recorder("d/bin/TOOL.EXE", "path");
  t_.mkdir("c/work/sub");
  EXPECT_EQ(found("D:\\BIN\\TOOL"), "D:\\bin\\TOOL.EXE");
  // TOOL.EXE is on the PATH, but a separator, or a bare drive as in C:TOOL, keeps the search from
  // going there.
  EXPECT_EQ(found("SUB\\TOOL"), "(none)");
  EXPECT_EQ(found("C:TOOL"), "(none)");
  EXPECT_EQ(found("README", false), "(none)");
  t_.write("c/work/README.TXT", "");
  EXPECT_EQ(found("README", false), "(none)");  // no extension is added
}

TEST_F(ProcessTest, WordsReachTheChildUnchanged) {
  recorder("d/bin/ARGS.EXE", "args", 7);
  // A shell would split, expand or run parts of these words; execve hands them over as they are.
  // The log begins with the script's tag, not with argv[0].
  const Words words{"ARGS", "a;b", "$HOME", "*", "x y", "`id`", "a|b", "\\\"q"};
  EXPECT_EQ(program_start(host_, words), 7);
  EXPECT_EQ(log(), "args\na;b\n$HOME\n*\nx y\n`id`\na|b\n\\\"q\n");
}

TEST_F(ProcessTest, StartFailures) {
  EXPECT_EQ(program_start(host_, {"NOSUCH"}), kStartFailed);
  EXPECT_EQ(program_start(host_, {}), kStartFailed);
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape. The file is found and executable, so the failure comes from exec itself and must not
  // show up as exit code 127.
  testutil::write_file(t_.at("d/bin/JUNK.EXE"), "\x7f" "ELFnot really");
  chmod(t_.at("d/bin/JUNK.EXE").c_str(), 0755);
  EXPECT_EQ(program_start(host_, {"JUNK"}), kStartFailed);
}

TEST_F(ProcessTest, BatchRunsThroughComspec) {
  testutil::write_file(t_.at("c/work/RUN.BAT"), "echo batch\r\n");
  EXPECT_EQ(program_start(host_, {"run", "one"}), kStartFailed);  // no COMSPEC
  recorder("d/bin/SHELL.EXE", "shell", 3);
  host_.fix_env("COMSPEC", t_.at("d/bin/SHELL.EXE"));  // a host path, seen as D:\bin\SHELL.EXE
  // The name as typed, "run", is replaced by the full path found, and the remaining words follow
  // it.
  EXPECT_EQ(program_start(host_, {"run", "one", "two"}), 3);
  EXPECT_EQ(log(), "shell\n/c\nC:\\work\\RUN.BAT\none\ntwo\n");
  // COMSPEC names its file exactly: no extension is needed.
  recorder("d/bin/sh", "plain");
  host_.fix_env("COMSPEC", t_.at("d/bin/sh"));
  EXPECT_EQ(program_start(host_, {"RUN.BAT"}), 0);
  EXPECT_EQ(log(), "plain\n/c\nC:\\work\\RUN.BAT\n");
}

TEST_F(ProcessTest, ABatchLoopEndsInsteadOfForkingForever) {
  testutil::write_file(t_.at("c/work/RUN.BAT"), "echo batch\r\n");
  host_.fix_env("COMSPEC", "command");  // the stand-in, which hands the batch back
  testing::internal::CaptureStderr();
  EXPECT_EQ(program_start(host_, {"RUN"}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Bad command or file name"), std::string::npos);
}

TEST_F(ProcessTest, AChildEndedBySignalIsNeverSuccess) {
  write_script(t_.at("d/bin/DIE.EXE"), "kill -KILL $$\n");
  EXPECT_EQ(program_start(host_, {"DIE"}), kKilledBySignal);
  EXPECT_EQ(program_start(host_, {"command", "/c", "DIE"}), kKilledBySignal);
}

TEST_F(ProcessTest, CommandPrefersARealInterpreterFile) {
  recorder("d/bin/COMMAND.COM", "real");
  // X need not exist: the recorder only logs its words.
  EXPECT_EQ(program_start(host_, {"command", "/c", "X"}), 0);
  EXPECT_EQ(log(), "real\n/c\nX\n");
}

TEST_F(ProcessTest, StandInRedirectsAndStartsBySearch) {
  recorder("d/bin/ARGS.EXE", "args", 5);
  // The recorder writes to its log and not to standard output, so the redirected files only have
  // to exist.
  EXPECT_EQ(program_start(host_, {"command", "/c", "ARGS", "a>b", ">", "OUT.TXT"}), 5);
  EXPECT_EQ(log(), "args\na\n");  // "a>b": a stays a word, b is a file
  EXPECT_TRUE(t_.exists("c/work/b"));
  EXPECT_TRUE(t_.exists("c/work/OUT.TXT"));
}

TEST_F(ProcessTest, StandInFallsBackToHostCommands) {
  t_.write("c/work/in.txt", "from input\n");
  // No shell sees the words, so $HOME and * are printed as written.
  EXPECT_EQ(program_start(host_, {"command", "/c", "echo", "a;b", "$HOME", "*", ">OUT.TXT"}), 0);
  EXPECT_EQ(t_.read("c/work/OUT.TXT"), "a;b $HOME *\n");
  // IN.TXT finds in.txt, and >> keeps the line from the first command.
  EXPECT_EQ(program_start(host_, {"command", "/c", "cat", "<", "IN.TXT", ">>OUT.TXT"}), 0);
  EXPECT_EQ(t_.read("c/work/OUT.TXT"), "a;b $HOME *\nfrom input\n");
}

TEST_F(ProcessTest, StandInReportsWhatItCannotDo) {
  struct Case { Words args; const char* message; } cases[] = {
      {{"/c", "NOSUCHPROGRAM", "x"}, "Bad command or file name\n"},
      {{"/c", "echo", ">"}, "Syntax error\n"},
      {{"/c", "cat", "<MISSING.TXT"}, "File not found\n"},
      {{"/c", "echo", ">NODIR\\OUT.TXT"}, "File creation error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    testing::internal::CaptureStderr();
    EXPECT_EQ(interpreter_run(host_, c.args), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
  // With no words and no redirections there is nothing to do, which counts as success.
  EXPECT_EQ(interpreter_run(host_, {"/c"}), 0);
}

TEST_F(ProcessTest, StandInRefusesASymlinkedOutputFile) {
  t_.write("c/victim.txt", "keep");
  ASSERT_EQ(symlink(t_.at("c/victim.txt").c_str(), t_.at("c/work/out.txt").c_str()), 0);
  testing::internal::CaptureStderr();
  // OUT.TXT matches the link out.txt without regard to case. Opening must fail before truncation,
  // or the file behind the link would be emptied.
  EXPECT_EQ(interpreter_run(host_, {"/c", "echo", "x", ">OUT.TXT"}), 1);
  // Called to end the capture; the text itself is not checked.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(t_.read("c/victim.txt"), "keep");
}

}  // namespace
