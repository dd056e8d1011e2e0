// The driver on a shared host, through the real programs: one run per work
// directory, a backup of the folder that is its own work directory, and
// stop signals that leave no process and no intermediate file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

extern char** environ;

namespace shared_host {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::optional<std::string>>;
using Names = std::set<std::string>;

// Waiting for a child to reach a point is bounded, so that a broken run
// fails the test instead of hanging it; it is no measure of speed.
constexpr int kWaitLimitSeconds = 120;

std::string bin_dir() { return fs::path(testutil::bin_path("zarbel")).parent_path().string(); }

void pause_briefly() {
  struct timespec ts = {0, 10 * 1000 * 1000};
  nanosleep(&ts, nullptr);
}

bool wait_for_file(const std::string& path) {
  for (int i = 0; i < kWaitLimitSeconds * 100; ++i) {
    if (fs::exists(path)) return true;
    pause_briefly();
  }
  return false;
}

// True when no live process has this id (a zombie has ended too).
bool process_gone(pid_t pid) {
  std::string stat = testutil::read_file("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

pid_t read_pid(const std::string& path) { return static_cast<pid_t>(std::atol(testutil::read_file(path).c_str())); }

// A program started without waiting, its output in files.
class Running {
 public:
  Running(const std::vector<std::string>& argv, const Env& env, const std::string& cwd,
          const std::string& log_prefix)
      : out_path_(log_prefix + ".out"), err_path_(log_prefix + ".err") {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      if (eq) vars[std::string(*e, eq - *e)] = eq + 1;
    }
    for (const auto& [k, v] : env) {
      if (v) vars[k] = *v;
      else vars.erase(k);
    }
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env_strings) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Whatever the test runner ignores, the program starts as from a shell.
      for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      int in = open("/dev/null", O_RDONLY);
      int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      execve(cargv[0], cargv.data(), cenv.data());
      _exit(127);
    }
  }
  ~Running() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit code, or -1 when a signal ended it; -2 when it did not end
  // within the wait limit (it is killed then).
  int wait() {
    if (waited_) return exit_code_;
    int status = 0;
    for (int i = 0; i < kWaitLimitSeconds * 100; ++i) {
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        waited_ = true;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exit_code_;
      }
      if (r < 0 && errno != EINTR) break;
      pause_briefly();
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    waited_ = true;
    exit_code_ = -2;
    return exit_code_;
  }
  std::string err() const { return testutil::read_file(err_path_); }

 private:
  std::string out_path_, err_path_;
  pid_t pid_ = -1;
  bool waited_ = false;
  int exit_code_ = -1;
};

std::string iconv_to_utf8(const std::string& cp932) {
  testutil::TempTree t;
  t.write("in", cp932);
  testutil::ProgramOptions o;
  auto r = testutil::run_program({"iconv", "-f", "CP932", "-t", "UTF-8", t.at("in")}, o);
  return r.out;
}

class SharedHost : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"work", "out", "logs", "marks", "slow"}) tree_.mkdir(d);
  }

  std::string at(const std::string& rel) const { return tree_.at(rel); }

  Env env() const {
    const char* p = std::getenv("PATH");
    return {{"DOSDRIVES", "C=" + tree_.path() + ";D=/"},
            {"TMP", "C:\\work"},
            {"PATH", bin_dir() + ":" + (p ? p : "/usr/bin:/bin")},
            {"COMSPEC", std::nullopt},
            {"LC_ALL", "C.UTF-8"}};
  }

  // A tree of files under `rel`; returns their names as the archive stores
  // them with folders ('/'-separated, as the peers show them).
  Names make_tree(const std::string& rel, const std::string& tag) {
    Names names;
    for (const std::string& f : {tag + "1.TXT", tag + "2.TXT", "SUB/" + tag + "3.TXT"}) {
      tree_.write(rel + "/" + f, "content of " + tag + " " + f + "\n");
      names.insert(rel + "/" + f);
    }
    return names;
  }

  // Member names of an archive (host path) as bsdtar reads them.
  static Names members(const std::string& archive) {
    auto r = testutil::run_program({"bsdtar", "--options", "hdrcharset=CP932", "-tf", archive});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Names names;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() != '/') names.insert(line);
    }
    return names;
  }

  Names work_files() const {
    Names names;
    for (const auto& e : fs::directory_iterator(at("work"))) names.insert(e.path().filename().string());
    return names;
  }

  std::unique_ptr<Running> start(const std::vector<std::string>& args, const Env& extra,
                                 const std::string& log) {
    std::vector<std::string> argv{testutil::bin_path("zarbel")};
    argv.insert(argv.end(), args.begin(), args.end());
    Env e = env();
    for (const auto& [k, v] : extra) e[k] = v;
    return std::make_unique<Running>(argv, e, tree_.path(), at("logs/" + log));
  }

  testutil::TempTree tree_;
};

const char* const kBusyText = "は別の実行が使用中です。";

// A lister that says it has started and waits for leave to go on.
std::string held_lister(const std::string& marks) {
  return "touch '" + marks + "/started'\n"
         "while [ ! -f '" + marks + "/go' ]; do sleep 0.01; done\n"
         "exec '" + testutil::bin_path("KOLP.EXE") + "' \"$@\"\n";
}

TEST_F(SharedHost, ASecondRunOnABusyWorkDirectoryFailsAndTouchesNothing) {
  if (!testutil::have_command("bsdtar")) GTEST_SKIP() << "bsdtar reads the archives back";
  Names tree_a = make_tree("TA", "A");
  make_tree("TB", "B");
  testutil::write_script(at("slow/KOLP.EXE"), held_lister(at("marks")));
  Env held{{"PATH", at("slow") + ":" + *env()["PATH"]}};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(at("marks/started"));
    fs::remove(at("marks/go"));
    fs::remove(at("out/A.LZH"));
    fs::remove(at("out/B.LZH"));
    auto first = start({"C:\\TA\\", "C:\\out\\A"}, held, "first");
    ASSERT_TRUE(wait_for_file(at("marks/started")));
    Names before = work_files();
    std::string kolp_res = tree_.read("work/_KOLP_.RES");

    auto second = start({"C:\\TB\\", "C:\\out\\B"}, held, "second");
    EXPECT_EQ(second->wait(), 1);
    std::string said = iconv_to_utf8(second->err());
    EXPECT_NE(said.find(std::string("作業ﾃﾞｨﾚｸﾄﾘｨ(C:\\work\\)") + kBusyText), std::string::npos) << said;
    EXPECT_FALSE(tree_.exists("out/B.LZH"));
    EXPECT_EQ(work_files(), before);
    EXPECT_EQ(tree_.read("work/_KOLP_.RES"), kolp_res);

    tree_.write("marks/go", "");
    EXPECT_EQ(first->wait(), 0) << first->err();
    EXPECT_EQ(members(at("out/A.LZH")), tree_a);
    EXPECT_EQ(work_files(), Names{});
  }
}

TEST_F(SharedHost, RunsStartedTogetherNeverMixTheirLists) {
  if (!testutil::have_command("bsdtar")) GTEST_SKIP() << "bsdtar reads the archives back";
  Names tree_a = make_tree("TA", "A");
  Names tree_b = make_tree("TB", "B");
  int refused = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(at("out/A.LZH"));
    fs::remove(at("out/B.LZH"));
    auto a = start({"C:\\TA\\", "C:\\out\\A"}, {}, "a");
    auto b = start({"C:\\TB\\", "C:\\out\\B"}, {}, "b");
    struct Side {
      Running* run;
      const char* archive;
      const Names* tree;
    } sides[] = {{a.get(), "out/A.LZH", &tree_a}, {b.get(), "out/B.LZH", &tree_b}};
    for (const Side& s : sides) {
      int code = s.run->wait();
      if (code == 0) {
        EXPECT_EQ(members(at(s.archive)), *s.tree);
      } else {
        ++refused;
        EXPECT_EQ(code, 1);
        EXPECT_NE(iconv_to_utf8(s.run->err()).find(kBusyText), std::string::npos) << s.run->err();
        EXPECT_FALSE(tree_.exists(s.archive));
      }
    }
    EXPECT_EQ(work_files(), Names{});
  }
  // Whether the runs overlapped is up to the host; the outcome never mixes.
  RecordProperty("refused", refused);
}

TEST_F(SharedHost, BackupOfTheFolderThatIsItsOwnWorkDirectory) {
  if (!testutil::have_command("bsdtar")) GTEST_SKIP() << "bsdtar reads the archives back";
  tree_.mkdir("home");
  Names files;
  for (const char* f : {"NOTES.TXT", "DATA.BIN", "SUB/DEEP.TXT"}) {
    tree_.write(std::string("home/") + f, std::string("file ") + f + "\n");
    files.insert(f);
  }
  Env no_tmp = env();
  no_tmp["TMP"] = std::nullopt;
  testutil::ProgramOptions o;
  o.cwd = at("home");
  o.env = no_tmp;
  // The second run finds the first one's archive in the folder.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto r = testutil::run_program({testutil::bin_path("zarbel")}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(members(at("home/UPDATE.LZH")), files);
    Names left;
    for (const auto& e : fs::directory_iterator(at("home"))) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (Names{"NOTES.TXT", "DATA.BIN", "SUB", "UPDATE.LZH"}));
  }
  if (testutil::have_command("lhasa")) {
    testutil::ProgramOptions peer;
    peer.cwd = at("home");
    auto l = testutil::run_program({"lhasa", "l", "UPDATE.LZH"}, peer);
    EXPECT_EQ(l.exit_code, 0);
    EXPECT_NE(l.out.find(" 4 files"), std::string::npos) << l.out;  // lhasa counts the folder SUB too
  }
}

// A stand-in that records its own id, its parent's and a child's, says it
// has started, and waits on the child.
std::string slow_child(const std::string& marks, const std::string& who) {
  return "echo $$ > '" + marks + "/" + who + ".pid'\n"
         "echo $PPID > '" + marks + "/" + who + ".ppid'\n"
         "sleep 600 &\n"
         "echo $! > '" + marks + "/" + who + ".child'\n"
         "touch '" + marks + "/" + who + ".started'\n"
         "wait\n";
}

struct StopCase {
  const char* name;
  int sig;
  const char* stage;      // "kolp" or "lha"
  bool through_command;   // LHA reached through the interpreter stand-in
};

TEST_F(SharedHost, StopSignalEndsTheChildAndCleansUp) {
  make_tree("TA", "A");
  // An earlier archive, which no stopped run may change.
  auto made = testutil::run_program({testutil::bin_path("LHA.EXE"), "a", "C:\\out\\OLD", "C:\\TA\\A1.TXT"},
                                    [&] {
                                      testutil::ProgramOptions o;
                                      o.env = env();
                                      o.cwd = tree_.path();
                                      return o;
                                    }());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string old_archive = tree_.read("out/OLD.LZH");
  ASSERT_FALSE(old_archive.empty());

  // kolp/: a slow lister; lha/: the real lister beside a slow LHA.EXE;
  // cmd/: the real lister and a slow host program "LHA" that only the
  // interpreter stand-in finds.
  for (const char* d : {"kolp", "lha", "cmd"}) tree_.mkdir(d);
  testutil::write_script(at("kolp/KOLP.EXE"), slow_child(at("marks"), "kolp"));
  testutil::write_script(at("lha/LHA.EXE"), slow_child(at("marks"), "lha"));
  testutil::write_script(at("cmd/LHA"), slow_child(at("marks"), "lha"));
  for (const char* d : {"lha", "cmd"}) {
    fs::create_symlink(testutil::bin_path("KOLP.EXE"), at(std::string(d) + "/KOLP.EXE"));
  }

  const StopCase cases[] = {
      {"TERM while listing", SIGTERM, "kolp", false},
      {"INT while listing", SIGINT, "kolp", false},
      {"HUP while listing", SIGHUP, "kolp", false},
      {"TERM while archiving", SIGTERM, "lha", false},
      {"INT while archiving", SIGINT, "lha", false},
      {"HUP while archiving", SIGHUP, "lha", false},
      {"TERM while archiving through the interpreter", SIGTERM, "lha", true},
      {"INT while archiving through the interpreter", SIGINT, "lha", true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(at("marks"))) fs::remove(e.path());
    std::string dir = c.through_command ? "cmd" : c.stage;
    Env path{{"PATH", at(dir) + ":/usr/bin:/bin"}};
    auto run = start({"C:\\TA\\", "C:\\out\\OLD"}, path, "stop");
    std::string mark = at("marks/") + c.stage;
    ASSERT_TRUE(wait_for_file(mark + ".started")) << run->err();

    ASSERT_EQ(kill(run->pid(), c.sig), 0);
    EXPECT_EQ(run->wait(), 1);
    std::string said = iconv_to_utf8(run->err());
    EXPECT_NE(said.find("シグナル " + std::to_string(c.sig) + " を受けたため中断しました。"),
              std::string::npos)
        << said;

    // The stand-in, its child and (through the interpreter) the forked
    // interpreter are all gone with the driver.
    std::vector<pid_t> pids = {read_pid(mark + ".pid"), read_pid(mark + ".child")};
    if (c.through_command) {
      pid_t interpreter = read_pid(mark + ".ppid");
      EXPECT_NE(interpreter, run->pid());
      pids.push_back(interpreter);
    }
    for (pid_t p : pids) {
      ASSERT_GT(p, 1);
      EXPECT_TRUE(process_gone(p)) << "process " << p << " is still running";
      if (!process_gone(p)) kill(p, SIGKILL);  // the test's own stand-in
    }
    EXPECT_EQ(tree_.read("out/OLD.LZH"), old_archive);
    EXPECT_EQ(work_files(), Names{});
  }
}

}  // namespace
}  // namespace shared_host

namespace shared_host {
namespace {

// An archiver that names its pid and then waits, as the same process.
std::string lingering_archiver(const std::string& marks) {
  return "echo $$ > '" + marks + "/lha.new'\n"
         "mv '" + marks + "/lha.new' '" + marks + "/lha.pid'\n"
         "exec sleep 60\n";
}

constexpr auto kDeathLimit = std::chrono::seconds(1);

TEST_F(SharedHost, AKilledDriverTakesItsArchiverAlongAndHoldsTheWorkDirectoryTillThen) {
  if (!testutil::have_command("bsdtar")) GTEST_SKIP() << "bsdtar reads the archives back";
  Names tree_a = make_tree("TA", "A");
  tree_.mkdir("lha");
  testutil::write_script(at("lha/LHA.EXE"), lingering_archiver(at("marks")));
  fs::create_symlink(testutil::bin_path("KOLP.EXE"), at("lha/KOLP.EXE"));
  Env slow{{"PATH", at("lha") + ":/usr/bin:/bin"}};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(at("marks/lha.pid"));
    auto run = start({"C:\\TA\\", "C:\\out\\A"}, slow, "killed");
    ASSERT_TRUE(wait_for_file(at("marks/lha.pid"))) << run->err();
    pid_t lha = read_pid(at("marks/lha.pid"));
    ASSERT_GT(lha, 1);
    // While the archiver runs, the work directory is taken.
    auto second = start({"C:\\TA\\", "C:\\out\\B"}, {}, "second");
    EXPECT_EQ(second->wait(), 1);
    EXPECT_NE(iconv_to_utf8(second->err()).find(kBusyText), std::string::npos);

    ASSERT_EQ(kill(run->pid(), SIGKILL), 0);
    EXPECT_EQ(run->wait(), -1);
    auto killed = std::chrono::steady_clock::now();
    while (!process_gone(lha) && std::chrono::steady_clock::now() - killed < kDeathLimit) pause_briefly();
    EXPECT_TRUE(process_gone(lha)) << "the archiver outlived the driver by a second";
    if (!process_gone(lha)) kill(lha, SIGKILL);

    // Once it is gone, the next run takes the work directory over.
    auto next = start({"C:\\TA\\", "C:\\out\\A"}, {}, "next");
    EXPECT_EQ(next->wait(), 0) << next->err();
    EXPECT_EQ(members(at("out/A.LZH")), tree_a);
    fs::remove(at("out/A.LZH"));
  }
}

}  // namespace
}  // namespace shared_host
