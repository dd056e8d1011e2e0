/*
 * Checks the bytes the console emits. Some tests capture a stream within this process; the
 * terminal tests start this same program again as a probe, because the console's decisions hold
 * for a whole process and each set of variables needs a fresh one. The child finds the probe
 * variable during static initialisation, writes its sample to standard error and exits, while
 * run_probe collects what arrives on the pseudo-terminal or pipe. The language rule is checked
 * directly, as a function of three values.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "tests/testutil/console_setup.h"

namespace {

std::string captured_out(bool convert, const std::string& a, const std::string& b = "") {
  testutil::console_terminal(ConsoleStream::kOut, convert);
  testing::internal::CaptureStdout();
  console_write(ConsoleStream::kOut, a);
  console_write(ConsoleStream::kOut, b);
  // Less than 8192 bytes stay in the console's buffer after a write, so without this flush the
  // capture would end before they reach the descriptor.
  console_flush(ConsoleStream::kOut);
  return testing::internal::GetCapturedStdout();
}

TEST(ConsoleTest, BytesUnchangedWhenNotConverting) {
  const std::string text = cp932_text("書き込みエラー\n");
  EXPECT_EQ(captured_out(false, text), text);
}

TEST(ConsoleTest, ConvertsToUtf8ForATerminal) {
  const std::string text = cp932_text("起動イメージ\x1b[m\n");
  EXPECT_EQ(captured_out(true, text), "起動イメージ\x1b[m\n");
  // A character split between two writes still converts.
  const std::string ni = cp932_text("日");
  // The first write ends in a lone lead byte, which the console holds back until the second write
  // brings its trail byte.
  EXPECT_EQ(captured_out(true, "a" + ni.substr(0, 1), ni.substr(1) + "b"), "a日b");
  // A byte without a mapping shows, never vanishes.
  EXPECT_EQ(captured_out(true, "x\x81\x20y"), "x? y");
}

TEST(ConsoleTest, StandardErrorWritesThrough) {
  testutil::console_terminal(ConsoleStream::kErr, false);
  testing::internal::CaptureStderr();
  err_write("message\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "message\n");
}

// What the probe writes to standard error, in two writes that cut a colour
// sequence in half.
const char* const kProbeVariable = "ZB_CONSOLE_PROBE";
std::string probe_first() { return cp932_text("\x1b[33m起動イメージ\n\x1b[m表示 \x1b[3"); }
// The leading 3m completes the ESC [ 3 that ended the first write. ESC x is no colour sequence, so
// it must arrive even where colours are stripped.
std::string probe_second() { return "3mok\x1b[m \x1b" "x\n"; }

// A copy of this program started with the probe's variable writes the
// sample and ends before any test runs.
const bool kProbeDone = [] {
  // In an ordinary run the variable is unset, so this yields false and the tests go on.
  if (!getenv(kProbeVariable)) return false;
  console_write(ConsoleStream::kErr, probe_first());
  console_write(ConsoleStream::kErr, probe_second());
  // _exit runs no atexit handlers, so the console's own flush at exit would not happen in the
  // probe.
  console_flush(ConsoleStream::kErr);
  _exit(0);
}();

enum class Sink { kTerminal, kPipe };

// Runs the probe in a fresh copy of this program with exactly `env` (plus
// the probe's own variable), its standard error on a pseudo-terminal or a
// pipe, and returns what arrived there.
std::string run_probe(Sink sink, const std::map<std::string, std::string>& env) {
  int reader = -1, writer = -1;
  if (sink == Sink::kTerminal) {
    struct termios raw;
    cfmakeraw(&raw);  // no CR added before LF
    if (openpty(&reader, &writer, nullptr, &raw, nullptr) != 0) return "(no pseudo-terminal)";
  } else {
    int fds[2];
    if (pipe(fds) != 0) return "(no pipe)";
    reader = fds[0];
    writer = fds[1];
  }
  std::vector<std::string> env_text = {std::string(kProbeVariable) + "=1"};
  for (const auto& kv : env) env_text.push_back(kv.first + "=" + kv.second);
  std::vector<char*> envp;
  // These pointers lead into the strings of env_text, which must not grow or change from here
  // until execve has read them.
  for (std::string& e : env_text) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  char* argv[] = {&self[0], nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    // Only standard error is observed; standard output went to /dev/null above, so nothing written
    // there can mix with the sample.
    dup2(writer, 2);
    close(reader);
    execve("/proc/self/exe", argv, envp.data());
    // Reached only when execve fails; the status 127 makes the parent add its failure mark.
    _exit(127);
  }
  // The parent must give up its own copy of the writing end, or the read loop would never see the
  // end of the pipe.
  close(writer);
  std::string got;
  char buf[4096];
  for (;;) {
    ssize_t n = read(reader, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of the pipe, or EIO once the terminal's other side is closed
    got.append(buf, static_cast<size_t>(n));
  }
  close(reader);
  int status = 0;
  // Waiting comes after reading to the end: a child blocked on a full pipe could not exit.
  waitpid(pid, &status, 0);
  // The mark makes the comparison fail even when the bytes themselves arrived as expected.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) got += "(probe failed)";
  return got;
}

TEST(ConsoleTerminal, CharacterSetFromTheVariablesAndColourOnlyOnATerminal) {
  ASSERT_FALSE(kProbeDone);
  const std::string utf8_colour = "\x1b[33m起動イメージ\n\x1b[m表示 \x1b[33mok\x1b[m \x1bx\n";
  const std::string utf8_plain = "起動イメージ\n表示 ok \x1bx\n";
  // Unconverted output with colours is just the two writes joined. With LC_ALL=C and
  // LANG=ja_JP.UTF-8, LC_ALL decides first and names no UTF-8, so these bytes are expected.
  const std::string cp932_colour = probe_first() + probe_second();
  // For the pipe: it is no terminal, so colours go, and LANG is Japanese, so the rule that makes
  // English messages UTF-8 on every sink does not apply.
  const std::string cp932_plain = cp932_text("起動イメージ\n表示 ok \x1bx\n");
  struct Case {
    const char* what;
    Sink sink;
    std::map<std::string, std::string> env;
    std::string expected;
  } cases[] = {
      {"LANG names UTF-8, locale not installed", Sink::kTerminal, {{"LANG", "ja_JP.UTF-8"}}, utf8_colour},
      {"lower-case utf8", Sink::kTerminal, {{"LANG", "xx_YY.utf8"}}, utf8_colour},
      {"LC_ALL before LANG", Sink::kTerminal, {{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, cp932_colour},
      {"LC_CTYPE before LANG", Sink::kTerminal, {{"LC_CTYPE", "ja_JP.UTF-8"}, {"LANG", "C"}}, utf8_colour},
      {"an empty LC_ALL does not count", Sink::kTerminal, {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, utf8_colour},
      {"no variable", Sink::kTerminal, {}, cp932_colour},
      {"NO_COLOR", Sink::kTerminal, {{"LANG", "ja_JP.UTF-8"}, {"NO_COLOR", "1"}}, utf8_plain},
      {"an empty NO_COLOR", Sink::kTerminal, {{"LANG", "ja_JP.UTF-8"}, {"NO_COLOR", ""}}, utf8_colour},
      {"a pipe", Sink::kPipe, {{"LANG", "ja_JP.UTF-8"}}, cp932_plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_probe(c.sink, c.env), c.expected);
  }
}

}  // namespace

TEST(ConsoleLanguage, FirstLocaleVariableSetDecides) {
  // An empty LC_ALL is passed over, so de_DE.UTF-8 in LC_MESSAGES decides for English although
  // LANG is Japanese. The name java shows that ja must stand alone or be followed by an
  // underscore.
  struct Case {
    std::optional<std::string> lc_all, lc_messages, lang;
    bool english;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, false},
      {"C", std::nullopt, "en_US.UTF-8", false},
      {"C.UTF-8", std::nullopt, std::nullopt, false},
      {"POSIX", std::nullopt, std::nullopt, false},
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", false},
      {std::nullopt, "ja_JP.eucJP", "en_US.UTF-8", false},
      {std::nullopt, std::nullopt, "en_US.UTF-8", true},
      {"", "de_DE.UTF-8", "ja_JP.UTF-8", true},
      {"en_GB", std::nullopt, "ja_JP.UTF-8", true},
      {std::nullopt, std::nullopt, "java", true},
  };
  for (const Case& c : cases) {
    // Null stands for unset, which keeps it apart from a variable set to an empty string.
    auto get = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
    EXPECT_EQ(messages_in_english_for(get(c.lc_all), get(c.lc_messages), get(c.lang)), c.english)
        << c.lc_all.value_or("-") << " " << c.lc_messages.value_or("-") << " " << c.lang.value_or("-");
  }
}
