// The programs' texts on a real pseudo-terminal and on a pipe: the
// character set follows LC_ALL, LC_CTYPE, LANG (installed or not), colour
// reaches a terminal only and never with NO_COLOR set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

enum class Sink { kTerminal, kPipe };

struct Output {
  int exit_code = -1;
  std::string err;  // what reached the terminal or the pipe
};

// Runs argv in `cwd` with exactly `env`, standard error on a terminal in raw
// mode (no CR before LF) or on a pipe, standard output discarded.
Output run_on(Sink sink, const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& cwd) {
  Output o;
  int reader = -1, writer = -1;
  if (sink == Sink::kTerminal) {
    struct termios raw;
    cfmakeraw(&raw);
    if (openpty(&reader, &writer, nullptr, &raw, nullptr) != 0) return o;
  } else {
    int fds[2];
    if (pipe(fds) != 0) return o;
    reader = fds[0];
    writer = fds[1];
  }
  std::vector<std::string> env_text;
  for (const auto& kv : env) env_text.push_back(kv.first + "=" + kv.second);
  std::vector<char*> envp, args;
  for (std::string& e : env_text) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (std::string& a : argv_copy) args.push_back(&a[0]);
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(writer, 2);
    close(reader);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(writer);
  char buf[4096];
  for (;;) {
    ssize_t n = read(reader, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of the pipe, or EIO once the terminal's other side is closed
    o.err.append(buf, static_cast<size_t>(n));
  }
  close(reader);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
  return o;
}

class TerminalTextsTest : public E2E {
 protected:
  std::map<std::string, std::string> env_with(std::map<std::string, std::string> extra) {
    std::map<std::string, std::string> env = {{"DOSDRIVES", "C=" + tree_.path()},
                                              {"TMP", at("work")},
                                              {"PATH", at("nothing")}};
    for (auto& kv : extra) env[kv.first] = kv.second;
    return env;
  }
};

TEST_F(TerminalTextsTest, DriverMessageOnATerminalAndOnAPipe) {
  tree_.mkdir("nothing");  // no lister on the PATH: the driver says so, in colour
  tree_.mkdir("DATA");
  tree_.mkdir("cwd");
  const std::string text = "起動イメージ(kolp)が存在しません。";
  const std::string coloured = "\n\x1b[33m" + text + "\n\x1b[m";
  const std::string plain = "\n" + text + "\n";
  const std::string cp932_plain = iconv_text(plain, "UTF-8", "CP932");
  struct Case {
    const char* what;
    Sink sink;
    std::map<std::string, std::string> env;
    std::string expected;
  } cases[] = {
      {"UTF-8 named by LANG, locale not installed", Sink::kTerminal, {{"LANG", "ja_JP.UTF-8"}}, coloured},
      {"LC_ALL decides first", Sink::kTerminal, {{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}},
       iconv_text(coloured, "UTF-8", "CP932")},
      {"NO_COLOR", Sink::kTerminal, {{"LANG", "ja_JP.UTF-8"}, {"NO_COLOR", "1"}}, plain},
      {"a pipe", Sink::kPipe, {{"LANG", "ja_JP.UTF-8"}}, cp932_plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Output o = run_on(c.sink, {testutil::bin_path("zarbel"), "/KEEP", "C:\\DATA\\"}, env_with(c.env), at("cwd"));
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, c.expected);
  }
}

TEST_F(TerminalTextsTest, ListerMessageInUtf8OnlyOnAUtf8Terminal) {
  tree_.mkdir("cwd");
  const std::vector<std::string> argv = {testutil::bin_path("KOLP.EXE"), "/NOSUCHOPTION"};
  Output term = run_on(Sink::kTerminal, argv, env_with({{"LC_CTYPE", "ja_JP.utf8"}}), at("cwd"));
  Output pipe = run_on(Sink::kPipe, argv, env_with({{"LC_CTYPE", "ja_JP.utf8"}}), at("cwd"));
  EXPECT_EQ(term.exit_code, 1);
  EXPECT_EQ(pipe.exit_code, 1);
  ASSERT_NE(pipe.err.find("%KOLP-E-"), std::string::npos) << pipe.err;
  // The same text, converted for the terminal only.
  EXPECT_EQ(term.err, iconv_text(pipe.err, "CP932", "UTF-8"));
  EXPECT_NE(term.err, pipe.err);
}

}  // namespace
}  // namespace e2e
