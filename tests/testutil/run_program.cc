/*
 * Runs a program as a child process and collects its output, error output and exit status within a
 * time limit. The environment and argument arrays are built before the fork; the parent then
 * writes stdin, reads both streams until they end or time runs out, and reaps the child. Small
 * helpers build paths to programs and shared files and look for a command on PATH.
 */
#include "tests/testutil/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace testutil {

namespace {

std::vector<std::string> build_env(const ProgramOptions& o) {
  std::map<std::string, std::string> vars;
  if (!o.clear_env) {
    for (char** e = environ; *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      // Splits at the first '=', so a value may itself contain more of them.
      if (eq) vars[std::string(*e, eq - *e)] = eq + 1;
    }
  }
  // Applied after the inherited variables so that these win; an entry without a value removes the
  // variable.
  for (const auto& [k, v] : o.env) {
    if (v) vars[k] = *v; else vars.erase(k);
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

ProgramResult run_program(const std::vector<std::string>& argv, const ProgramOptions& o) {
  ProgramResult r;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe)) return r;
  if (o.stderr_on_terminal) {
    struct termios raw;
    cfmakeraw(&raw);
    struct winsize ws = {};
    ws.ws_row = 40;
    ws.ws_col = 160;
    // The two ends take the same places as a pipe's, read end first, so the code below treats both
    // alike.
    if (openpty(&err_pipe[0], &err_pipe[1], nullptr, &raw, &ws) != 0) return r;
  } else if (pipe(err_pipe)) {
    return r;
  }
  std::vector<std::string> env = build_env(o);
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // If the child kept the write end of its own stdin, it would never see end of file there.
    close(in_pipe[1]); close(out_pipe[0]); close(err_pipe[0]);
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(127);
    // execvp searches the PATH of environ, so this has to come first for the child's own PATH to
    // choose the program.
    environ = cenv.data();
    execvp(cargv[0], cargv.data());
    _exit(127);
  }
  // While the parent held the write ends, its reads would not see the streams end.
  close(in_pipe[0]); close(out_pipe[1]); close(err_pipe[1]);
  // Feed stdin in full, then close it; the data is small.
  if (!o.stdin_data.empty()) {
    ssize_t ignored = write(in_pipe[1], o.stdin_data.data(), o.stdin_data.size());
    (void)ignored;
  }
  close(in_pipe[1]);

  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_fds = 2;
  time_t deadline = time(nullptr) + o.timeout_seconds;
  char buf[65536];
  while (open_fds > 0) {
    int left = static_cast<int>(deadline - time(nullptr));
    // Output read so far is kept, and the kill shows up below as r.signal.
    if (left <= 0) { kill(pid, SIGKILL); break; }
    int n = poll(fds, 2, left * 1000);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hangup is read as well, since data may still be waiting. The end is a read of 0 on a
      // pipe and an error on a terminal; both close the stream, and poll ignores the -1 left
      // behind.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (auto& f : fds) if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

std::string bin_path(const std::string& name) { return std::string(ZARBEL_BIN_DIR) + "/" + name; }

std::string shared_path(const std::string& rel) { return std::string(ZARBEL_SHARED_DIR) + "/" + rel; }

bool have_command(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    // Empty PATH entries are passed over, not taken as the current directory.
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace testutil
