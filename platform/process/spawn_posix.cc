#include "platform/process/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/process/process.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];
// What a child gets when this process dies without a word (SIGKILL): no
// signal it could catch or ignore, so nothing outlives the run. Its own
// scratch files are made so that a kill leaves none.
constexpr int kParentDeathSignal = SIGKILL;
constexpr int kOrphanExit = 127;

volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_child_group = 0;  // the running child's group, 0 when none
bool g_catching = false;
struct sigaction g_before[kStopSignalCount];

void on_stop_signal(int sig) {
  int saved = errno;
  if (g_stop_signal == 0) g_stop_signal = sig;
  pid_t group = g_child_group;
  if (group > 0) {
    kill(-group, SIGTERM);
    kill(-group, SIGCONT);  // a stopped member must wake to die
  }
  errno = saved;
}

// While a child runs this process ignores the terminal's quit key, and its
// interrupt key unless stop signals are caught, as system() does.
class IgnoreTerminalSignals {
 public:
  IgnoreTerminalSignals() : with_int_(!g_catching) {
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    if (with_int_) sigaction(SIGINT, &ign, &old_int_);
    sigaction(SIGQUIT, &ign, &old_quit_);
  }
  ~IgnoreTerminalSignals() { restore(); }
  // Also in the child: the dispositions the caller had.
  void restore() const {
    if (with_int_) sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }

 private:
  bool with_int_;
  struct sigaction old_int_ = {}, old_quit_ = {};
};

int wait_for(Host& host, pid_t pid) {
  int status = 0;
  while (host.waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kStartFailed;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return kKilledBySignal;
}

// After a stop: what is left of the child's group goes too, and is reaped
// (orphans come to this process, a subreaper, as their parents die).
void end_group(pid_t group) {
  kill(-group, SIGKILL);
  int status;
  while (waitpid(-group, &status, 0) > 0 || errno == EINTR) {
  }
}

void flush_console() {
  console_flush(ConsoleStream::kOut);
  console_flush(ConsoleStream::kErr);
}

// In a new child, before its work: it ends when this process goes, however
// it goes (the kernel sends the signal when the forking thread ends, and
// keeps it across exec); its own group (when stop signals are caught) and
// the signal dispositions from before. `parent` is the pid from before the
// fork: a parent already gone by now would never send the signal.
void enter_child(pid_t parent, bool own_group, const IgnoreTerminalSignals& guard) {
  prctl(PR_SET_PDEATHSIG, kParentDeathSignal, 0, 0, 0);
  if (getppid() != parent) _exit(kOrphanExit);
  if (own_group) setpgid(0, 0);
  guard.restore();
  if (g_catching) {
    for (int i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &g_before[i], nullptr);
  }
  // What a forked child (the interpreter stand-in) starts stays in the
  // group that the caller will signal.
  g_catching = false;
  g_child_group = 0;
}

// In the parent, right after the fork.
void child_started(pid_t pid, bool own_group) {
  if (!own_group) return;
  setpgid(pid, pid);  // also done by the child: whichever comes first
  g_child_group = pid;
  // A signal that came before the group was known.
  if (g_stop_signal != 0) kill(-pid, SIGTERM);
}

int child_ended(pid_t pid, bool own_group, int result) {
  if (!own_group) return result;
  g_child_group = 0;
  if (g_stop_signal != 0) end_group(pid);
  return result;
}

}  // namespace

void catch_stop_signals() {
  if (g_catching) return;
  // Orphaned members of a child's group become ours, so that none is left
  // running after a stop.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  struct sigaction on = {};
  on.sa_handler = on_stop_signal;
  on.sa_flags = SA_RESTART;
  sigemptyset(&on.sa_mask);
  for (int sig : kStopSignals) sigaddset(&on.sa_mask, sig);
  for (int i = 0; i < kStopSignalCount; ++i) {
    sigaction(kStopSignals[i], nullptr, &g_before[i]);
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (g_before[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &on, nullptr);
  }
  g_catching = true;
}

int stop_signal() { return g_stop_signal; }

int spawn_and_wait(Host& host, const std::string& host_path, const std::vector<std::string>& argv) {
  if (argv.empty() || g_stop_signal != 0) return kStartFailed;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child's environment is the Host's view of it.
  const std::vector<std::string> env = host.environment();
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return kStartFailed;
  flush_console();
  bool own_group = g_catching;
  IgnoreTerminalSignals guard;
  const pid_t parent = getpid();
  pid_t pid = host.fork();
  if (pid < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return kStartFailed;
  }
  if (pid == 0) {
    enter_child(parent, own_group, guard);
    close(pipe_fds[0]);
    host.execve(host_path.c_str(), args.data(), envp.data());
    int err = errno;
    ssize_t ignored = write(pipe_fds[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  child_started(pid, own_group);
  close(pipe_fds[1]);
  int err = 0;
  ssize_t n;
  do {
    n = read(pipe_fds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(pipe_fds[0]);
  int result = child_ended(pid, own_group, wait_for(host, pid));
  return n > 0 ? kStartFailed : result;  // bytes arrive only when exec failed
}

int run_in_child(Host& host, const std::function<int()>& body) {
  if (g_stop_signal != 0) return kStartFailed;
  flush_console();
  bool own_group = g_catching;
  IgnoreTerminalSignals guard;
  const pid_t parent = getpid();
  pid_t pid = host.fork();
  if (pid < 0) return kStartFailed;
  if (pid == 0) {
    enter_child(parent, own_group, guard);
    int r = body();
    flush_console();
    if (r == kKilledBySignal) {
      signal(SIGKILL, SIG_DFL);
      kill(getpid(), SIGKILL);
    }
    _exit(r < 0 ? 1 : r & 0xFF);
  }
  child_started(pid, own_group);
  return child_ended(pid, own_group, wait_for(host, pid));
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

bool StdRedirect::input_from(Host& host, const std::string& host_path) {
  int fd = host.open(host_path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  if (in_ >= 0) close(in_);
  in_ = fd;
  return true;
}

bool StdRedirect::output_to(Host& host, const std::string& host_path, bool append) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = host.open(host_path.c_str(), flags, 0666);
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
