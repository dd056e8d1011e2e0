#include "platform/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/process.h"

namespace {

// While a child runs this process ignores the terminal's interrupt and quit
// keys, as system() does: Ctrl-C ends the child, and the caller hears of it.
class IgnoreTerminalSignals {
 public:
  IgnoreTerminalSignals() {
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &old_int_);
    sigaction(SIGQUIT, &ign, &old_quit_);
  }
  ~IgnoreTerminalSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  // In the child: the dispositions the caller had.
  void restore_in_child() const {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }

 private:
  struct sigaction old_int_, old_quit_;
};

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kStartFailed;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return kKilledBySignal;
}

void flush_console() {
  console_flush(ConsoleStream::kOut);
  console_flush(ConsoleStream::kErr);
}

}  // namespace

int spawn_and_wait(const std::string& host_path, const std::vector<std::string>& argv) {
  if (argv.empty()) return kStartFailed;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return kStartFailed;
  flush_console();
  IgnoreTerminalSignals guard;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return kStartFailed;
  }
  if (pid == 0) {
    guard.restore_in_child();
    close(pipe_fds[0]);
    execv(host_path.c_str(), args.data());
    int err = errno;
    ssize_t ignored = write(pipe_fds[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(pipe_fds[1]);
  int err = 0;
  ssize_t n;
  do {
    n = read(pipe_fds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(pipe_fds[0]);
  int result = wait_for(pid);
  return n > 0 ? kStartFailed : result;  // bytes arrive only when exec failed
}

int run_in_child(const std::function<int()>& body) {
  flush_console();
  IgnoreTerminalSignals guard;
  pid_t pid = fork();
  if (pid < 0) return kStartFailed;
  if (pid == 0) {
    guard.restore_in_child();
    int r = body();
    flush_console();
    if (r == kKilledBySignal) {
      signal(SIGKILL, SIG_DFL);
      kill(getpid(), SIGKILL);
    }
    _exit(r < 0 ? 1 : r & 0xFF);
  }
  return wait_for(pid);
}

StdRedirect::~StdRedirect() {
  if (saved_in_ >= 0 || saved_out_ >= 0) console_flush(ConsoleStream::kOut);
  if (saved_in_ >= 0) {
    dup2(saved_in_, 0);
    close(saved_in_);
  }
  if (saved_out_ >= 0) {
    dup2(saved_out_, 1);
    close(saved_out_);
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

bool StdRedirect::input_from(const std::string& host_path) {
  int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (in_ >= 0) close(in_);
  in_ = fd;
  return true;
}

bool StdRedirect::output_to(const std::string& host_path, bool append) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = open(host_path.c_str(), flags, 0666);
  if (fd < 0) return false;
  if (out_ >= 0) close(out_);
  out_ = fd;
  return true;
}

bool StdRedirect::apply() {
  console_flush(ConsoleStream::kOut);
  if (in_ >= 0) {
    saved_in_ = fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (saved_in_ < 0 || dup2(in_, 0) < 0) return false;
  }
  if (out_ >= 0) {
    saved_out_ = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (saved_out_ < 0 || dup2(out_, 1) < 0) return false;
  }
  return true;
}
