#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/drives.h"
#include "tests/testutil/temp_tree.h"

namespace {

using testutil::TempTree;
using testutil::write_script;
using Words = std::vector<std::string>;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.mkdir("c/work");
    t_.mkdir("d/bin");
    saved_path_ = getenv("PATH") ? getenv("PATH") : "";
    const char* comspec = getenv("COMSPEC");
    saved_comspec_ = comspec ? comspec : "";
    // An empty saved_comspec_ could mean unset or empty, and TearDown must restore the right one
    // of the two.
    had_comspec_ = comspec != nullptr;
    setenv("PATH", (t_.at("d/bin") + ":/usr/bin:/bin").c_str(), 1);
    unsetenv("COMSPEC");
    setenv("ZB_LOG", t_.at("log").c_str(), 1);
    drives_init_from("C=" + t_.at("c") + ";D=" + t_.at("d"), t_.at("c/work"));
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    if (had_comspec_) setenv("COMSPEC", saved_comspec_.c_str(), 1);
    else unsetenv("COMSPEC");
    unsetenv("ZB_LOG");
    drives_init_from("C=/", "/");
  }
  // A program that writes its tag and arguments, one a line, to $ZB_LOG.
  void recorder(const std::string& rel, const std::string& tag, int code = 0) {
    // The quoted "$@" keeps an argument with spaces on one line. The single > empties the log
    // first, so it shows the last run only.
    write_script(t_.at(rel), "printf '%s\\n' '" + tag + "' \"$@\" > \"$ZB_LOG\"\nexit " +
                                 std::to_string(code) + "\n");
  }
  std::string log() { return t_.read("log"); }
  // A failed search becomes "(none)"; program chooses between the search that tries extensions and
  // the plain file search.
  std::string found(const std::string& name, bool program = true) {
    std::string path;
    bool ok = program ? search_program(name, &path) : search_file(name, &path);
    return ok ? path : "(none)";
  }

  TempTree t_;
  std::string saved_path_, saved_comspec_;
  bool had_comspec_ = false;
};

TEST_F(ProcessTest, ExtensionsInOrderEachWithTheFullSearch) {
  // The batch file is in the current directory, yet PROG.EXE on PATH wins, because .EXE is
  // searched everywhere before .BAT is tried. Adding PROG.COM then beats both.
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

TEST_F(ProcessTest, ComAndExeMustBeExecutable) {
  recorder("c/work/TOOL.EXE", "here");
  // Mode 0644 removes the execute bits, so the program search goes on to PATH instead of stopping
  // at this file.
  chmod(t_.at("c/work/TOOL.EXE").c_str(), 0644);
  recorder("d/bin/TOOL.EXE", "path");
  EXPECT_EQ(found("TOOL"), "D:\\bin\\TOOL.EXE");
  EXPECT_EQ(found("TOOL.EXE", false), "C:\\work\\TOOL.EXE");  // a file search asks no more
}

TEST_F(ProcessTest, NamesMatchWithoutCase) {
  recorder("d/bin/kolp.exe", "lower");
  EXPECT_EQ(found("KOLP.EXE"), "D:\\bin\\kolp.exe");
  // Case is ignored when starting as well as when searching, and the log shows that the lowercase
  // file ran.
  EXPECT_EQ(program_start({"KOLP.EXE", "x"}), 0);
  EXPECT_EQ(log(), "lower\nx\n");
}

TEST_F(ProcessTest, APlaceIsTriedOnlyWhereItPoints) {
  recorder("d/bin/TOOL.EXE", "path");
  t_.mkdir("c/work/sub");
  EXPECT_EQ(found("D:\\BIN\\TOOL"), "D:\\bin\\TOOL.EXE");
  // TOOL.EXE is on PATH, but a folder or a drive in the name rules PATH out, so these two searches
  // fail.
  EXPECT_EQ(found("SUB\\TOOL"), "(none)");
  EXPECT_EQ(found("C:TOOL"), "(none)");
  EXPECT_EQ(found("README", false), "(none)");
  t_.write("c/work/README.TXT", "");
  EXPECT_EQ(found("README", false), "(none)");  // no extension is added
}

TEST_F(ProcessTest, WordsReachTheChildUnchanged) {
  recorder("d/bin/ARGS.EXE", "args", 7);
  // A shell would expand, split or run most of these words. The log must show them byte for byte,
  // and the status 7 shows that the script's own exit code comes back.
  const Words words{"ARGS", "a;b", "$HOME", "*", "x y", "`id`", "a|b", "\\\"q"};
  EXPECT_EQ(program_start(words), 7);
  EXPECT_EQ(log(), "args\na;b\n$HOME\n*\nx y\n`id`\na|b\n\\\"q\n");
}

TEST_F(ProcessTest, StartFailures) {
  EXPECT_EQ(program_start({"NOSUCH"}), kStartFailed);
  EXPECT_EQ(program_start({}), kStartFailed);
  // The file has the execute bits and the ELF magic but no valid program, so it is found and then
  // fails to start. The literal is in two pieces because E is a hex digit and would otherwise be
  // read as part of \x7f.
  testutil::write_file(t_.at("d/bin/JUNK.EXE"), "\x7f" "ELFnot really");
  chmod(t_.at("d/bin/JUNK.EXE").c_str(), 0755);
  EXPECT_EQ(program_start({"JUNK"}), kStartFailed);
}

TEST_F(ProcessTest, BatchRunsThroughComspec) {
  testutil::write_file(t_.at("c/work/RUN.BAT"), "echo batch\r\n");
  // The batch file is found without its extension, but with COMSPEC unset there is nothing to run
  // it.
  EXPECT_EQ(program_start({"run", "one"}), kStartFailed);  // no COMSPEC
  recorder("d/bin/SHELL.EXE", "shell", 3);
  setenv("COMSPEC", t_.at("d/bin/SHELL.EXE").c_str(), 1);  // a host path, seen as D:\bin\SHELL.EXE
  EXPECT_EQ(program_start({"run", "one", "two"}), 3);
  // The interpreter receives /c, the full DOS path of the batch file as stored, and then the
  // arguments.
  EXPECT_EQ(log(), "shell\n/c\nC:\\work\\RUN.BAT\none\ntwo\n");
  // COMSPEC names its file exactly: no extension is needed.
  recorder("d/bin/sh", "plain");
  setenv("COMSPEC", t_.at("d/bin/sh").c_str(), 1);
  EXPECT_EQ(program_start({"RUN.BAT"}), 0);
  EXPECT_EQ(log(), "plain\n/c\nC:\\work\\RUN.BAT\n");
}

TEST_F(ProcessTest, ABatchLoopEndsInsteadOfForkingForever) {
  testutil::write_file(t_.at("c/work/RUN.BAT"), "echo batch\r\n");
  setenv("COMSPEC", "command", 1);  // the stand-in, which hands the batch back
  // gtest captures the descriptor itself, so messages written by child processes are caught as
  // well.
  testing::internal::CaptureStderr();
  EXPECT_EQ(program_start({"RUN"}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Bad command or file name"), std::string::npos);
}

TEST_F(ProcessTest, AChildEndedBySignalIsNeverSuccess) {
  write_script(t_.at("d/bin/DIE.EXE"), "kill -KILL $$\n");
  EXPECT_EQ(program_start({"DIE"}), kKilledBySignal);
  EXPECT_EQ(program_start({"command", "/c", "DIE"}), kKilledBySignal);
}

TEST_F(ProcessTest, CommandPrefersARealInterpreterFile) {
  recorder("d/bin/COMMAND.COM", "real");
  EXPECT_EQ(program_start({"command", "/c", "X"}), 0);
  EXPECT_EQ(log(), "real\n/c\nX\n");
}

TEST_F(ProcessTest, StandInRedirectsAndStartsBySearch) {
  recorder("d/bin/ARGS.EXE", "args", 5);
  // parse makes the words ARGS and a, and two output redirections, to b and to OUT.TXT. Both files
  // are made.
  EXPECT_EQ(program_start({"command", "/c", "ARGS", "a>b", ">", "OUT.TXT"}), 5);
  EXPECT_EQ(log(), "args\na\n");  // "a>b": a stays a word, b is a file
  EXPECT_TRUE(t_.exists("c/work/b"));
  EXPECT_TRUE(t_.exists("c/work/OUT.TXT"));
}

TEST_F(ProcessTest, StandInFallsBackToHostCommands) {
  t_.write("c/work/in.txt", "from input\n");
  // No DOS program is called echo, so the host command runs. Without a shell in between, $HOME and
  // * reach it as plain text.
  EXPECT_EQ(program_start({"command", "/c", "echo", "a;b", "$HOME", "*", ">OUT.TXT"}), 0);
  EXPECT_EQ(t_.read("c/work/OUT.TXT"), "a;b $HOME *\n");
  // IN.TXT matches in.txt ignoring case, and >> keeps the line written by the command before.
  EXPECT_EQ(program_start({"command", "/c", "cat", "<", "IN.TXT", ">>OUT.TXT"}), 0);
  EXPECT_EQ(t_.read("c/work/OUT.TXT"), "a;b $HOME *\nfrom input\n");
}

TEST_F(ProcessTest, StandInReportsWhatItCannotDo) {
  // The cases cover an unknown program, an operator without a file, a missing input and an output
  // in a missing folder. The whole of stderr is compared, so a second message would fail the test.
  struct Case { Words args; const char* message; } cases[] = {
      {{"/c", "NOSUCHPROGRAM", "x"}, "Bad command or file name\n"},
      {{"/c", "echo", ">"}, "Syntax error\n"},
      {{"/c", "cat", "<MISSING.TXT"}, "File not found\n"},
      {{"/c", "echo", ">NODIR\\OUT.TXT"}, "File creation error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    testing::internal::CaptureStderr();
    EXPECT_EQ(interpreter_run(c.args), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
  // With neither words nor redirections there is nothing to do, which counts as success.
  EXPECT_EQ(interpreter_run({"/c"}), 0);
}

TEST_F(ProcessTest, StandInRefusesASymlinkedOutputFile) {
  t_.write("c/victim.txt", "keep");
  // OUT.TXT matches out.txt ignoring case, so the redirection meets the link and must be refused
  // before anything is written to its target.
  ASSERT_EQ(symlink(t_.at("c/victim.txt").c_str(), t_.at("c/work/out.txt").c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(interpreter_run({"/c", "echo", "x", ">OUT.TXT"}), 1);
  // The text is not needed, but this call ends the capture and gives stderr back.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(t_.read("c/victim.txt"), "keep");
}

}  // namespace
