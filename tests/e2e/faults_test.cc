// Runs that go wrong on purpose: files that cannot be read or vanish, a work
// directory that cannot be written, a full disk, an archiver killed in the
// middle. Each must say what failed and end with a non-zero exit code. A file
// that cannot be taken is left out of an archive that holds everything else;
// a run that cannot finish leaves an existing archive exactly as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/e2e/e2e_fixture_test.h"
#include "tests/testutil/fault_host.h"

namespace e2e {
namespace {

using testutil::ProgramResult;

class FaultTest : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    tree_.write("tree/A.TXT", "first file\n");
    tree_.write("tree/sub/B.TXT", "second file\n");
    tree_.write("tree/sub/C.TXT", "third file\n");
  }
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
      testutil::run_program({"umount", "-l", *it});
  }

  // A first backup that succeeds; its bytes are what must survive.
  std::string make_archive() {
    auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\FULL.LZH"});
    EXPECT_EQ(0, r.exit_code) << utf8(r.err);
    EXPECT_TRUE(tree_.exists("out/FULL.LZH"));
    return tree_.read("out/FULL.LZH");
  }

  static std::string utf8(const std::string& cp932) { return iconv_text(cp932, "CP932", "UTF-8"); }

  // mount(8) a tmpfs at rel; false when this host does not allow it.
  bool mount_tmpfs(const std::string& rel, const std::string& options) {
    tree_.mkdir(rel);
    auto r = testutil::run_program({"mount", "-t", "tmpfs", "-o", options, "tmpfs", at(rel)});
    if (r.exit_code != 0) return false;
    mounts_.push_back(at(rel));
    return true;
  }

  // The failure every case must show.
  void expect_failed(const ProgramResult& r, const std::string& archive_before, const std::string& what) {
    EXPECT_NE(0, r.exit_code) << what;
    EXPECT_EQ(0, r.signal) << what;
    EXPECT_FALSE(r.err.empty()) << what << ": no message";
    std::string now = bytes_of("out/FULL.LZH").value_or("<gone>");
    EXPECT_TRUE(archive_before == now) << what << ": archive changed (" << archive_before.size() << " bytes before, "
                                       << now.size() << " after)";
  }

  std::vector<std::string> mounts_;
};

TEST_F(FaultTest, UnreadableFileIsNamedAndLeftOut) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root to run as nobody";
  make_archive();
  tree_.write("tree/LOCKED.TXT", "nobody may read this\n");
  ::chmod(at("tree/LOCKED.TXT").c_str(), 0);
  tree_.write("tree/sub/C.TXT", "changed\n");
  for (const char* dir : {"work", "out", "tree", "tree/sub"}) ::chmod(at(dir).c_str(), 0777);
  ::chmod(at("out/FULL.LZH").c_str(), 0666);

  auto r = zarbel_as_nobody({"C:\\tree\\...\\", "C:\\out\\FULL.LZH"});
  if (r.exit_code == 127 || r.err.find("setpriv") != std::string::npos) GTEST_SKIP() << r.err;
  EXPECT_NE(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.err.find("LOCKED.TXT")) << utf8(r.err);
  expect_peers_read(at("out/FULL.LZH"),
                    {{"tree/A.TXT", "first file\n"},
                     {"tree/sub/B.TXT", "second file\n"},
                     {"tree/sub/C.TXT", "changed\n"}},
                    "unreadable file left out");
}

TEST_F(FaultTest, FileDeletedAfterListingIsNamedAndLeftOut) {
  make_archive();
  tree_.write("tree/sub/C.TXT", "changed\n");
  tree_.write("tree/GONE.TXT", "listed, then deleted\n");
  // A lister that does its work and then loses one of the files it listed.
  tree_.mkdir("wrap");
  testutil::write_script(at("wrap/KOLP.EXE"),
                         "'" + testutil::bin_path("KOLP.EXE") + "' \"$@\"\nrc=$?\n"
                         "rm -f '" + at("tree/GONE.TXT") + "'\nexit $rc\n");
  auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\FULL.LZH"}, {{"PATH", at("wrap") + ":" + host_path_env()}});
  EXPECT_NE(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.err.find("GONE.TXT")) << utf8(r.err);
  expect_peers_read(at("out/FULL.LZH"),
                    {{"tree/A.TXT", "first file\n"},
                     {"tree/sub/B.TXT", "second file\n"},
                     {"tree/sub/C.TXT", "changed\n"}},
                    "vanished file left out");
}

TEST_F(FaultTest, ListFromAnEarlierRunIsNeverUsed) {
  const std::string before = make_archive();
  // /KEEP leaves the lister's list in the work directory.
  ASSERT_EQ(0, zarbel({"/KEEP", "C:\\tree\\...\\", "C:\\out\\KEPT.LZH"}).exit_code);
  ASSERT_TRUE(tree_.exists("work/_TEMP_.DAT"));
  tree_.write("tree/sub/C.TXT", "changed\n");
  // Now the lister cannot be found: only the archiver is on the path.
  tree_.mkdir("only-lha");
  fs::create_symlink(testutil::bin_path("LHA.EXE"), at("only-lha/LHA.EXE"));
  auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\FULL.LZH"}, {{"PATH", at("only-lha") + ":/usr/bin:/bin"}});
  expect_failed(r, before, "no lister");
}

TEST_F(FaultTest, WorkDirectoryThatCannotBeWritten) {
  const std::string before = make_archive();
  tree_.write("tree/sub/C.TXT", "changed\n");
  tree_.write("plainfile", "a file, not a folder\n");
  struct Case {
    const char* label;
    std::string tmp;
  };
  std::vector<Case> cases{{"TMP names a file", "C:\\plainfile"},
                          {"TMP names a missing folder", "C:\\no\\such\\folder"}};
  if (mount_tmpfs("rofs", "ro,size=1m")) cases.push_back({"TMP on a read-only file system", "C:\\rofs"});
  if (mount_tmpfs("fullfs", "size=64k")) {
    // Fill it to the last byte.
    int fd = ::open(at("fullfs/FILLER").c_str(), O_WRONLY | O_CREAT, 0644);
    std::string block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
    }
    if (fd >= 0) ::close(fd);
    cases.push_back({"TMP on a full file system", "C:\\fullfs"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\FULL.LZH"}, {{"TMP", c.tmp}});
    expect_failed(r, before, c.label);
  }
  if (mounts_.empty()) GTEST_SKIP() << "mount not permitted: the read-only and full file system cases did not run";
}

TEST_F(FaultTest, FullDiskWhileTheArchiveIsWritten) {
  if (!mount_tmpfs("small", "size=512k")) GTEST_SKIP() << "mount not permitted";
  // The archive lives on the small disk; the new file cannot fit beside it.
  auto first = zarbel({"/SINCE=80-01-01", "C:\\tree\\...\\", "C:\\small\\FULL.LZH"});
  ASSERT_EQ(0, first.exit_code) << utf8(first.err);
  const std::string before = tree_.read("small/FULL.LZH");
  tree_.write("tree/RANDOM.BIN", random_bytes(900 * 1024, 3));
  auto r = zarbel({"C:\\tree\\...\\", "C:\\small\\FULL.LZH"});
  EXPECT_NE(0, r.exit_code);
  EXPECT_FALSE(r.err.empty());
  EXPECT_TRUE(before == tree_.read("small/FULL.LZH")) << "archive changed";
  // Nothing half-written is left beside it.
  Files left = snapshot(at("small"));
  EXPECT_EQ(1u, left.size()) << describe(left);
  // Once there is room again the same run succeeds.
  tree_.write("tree/RANDOM.BIN", "small now\n");
  auto again = zarbel({"C:\\tree\\...\\", "C:\\small\\FULL.LZH"});
  EXPECT_EQ(0, again.exit_code) << utf8(again.err);
}

// True when the process holds a file open in `dir` other than `except`:
// the new archive being written (named or not yet named).
bool writes_into(pid_t pid, const std::string& dir, const std::string& except) {
  std::error_code ec;
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (auto it = fs::directory_iterator(fds, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code rl;
    std::string target = fs::read_symlink(it->path(), rl).string();
    if (!rl && target.rfind(dir + "/", 0) == 0 && target != except) return true;
  }
  return false;
}

// Starts LHA.EXE with args and kills it once it writes its new archive in
// out_dir. False when it finished first.
bool kill_lha_midway(const std::string& out_dir, const std::string& archive, const std::vector<std::string>& args,
                     const Env& env) {
  // The child's environment as a host with these variables gives it.
  testutil::FaultHost host;
  for (const auto& [k, v] : env) host.fix_env(k, v);
  std::vector<std::string> child_env = host.environment();
  std::vector<char*> envp;
  for (auto& e : child_env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> argv{testutil::bin_path("LHA.EXE")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execve(cargv[0], cargv.data(), envp.data());
    _exit(127);
  }
  bool killed = false;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    if (writes_into(pid, out_dir, archive)) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return killed && WIFSIGNALED(status);
}

TEST_F(FaultTest, ArchiverKilledInTheMiddle) {
  tree_.write("tree/HUGE.BIN", random_bytes(160u << 20, 5));
  tree_.write("list.res", "C:\\tree\\A.TXT\n");
  auto first = run("LHA.EXE", {"a", "-x", "C:\\out\\FULL.LZH", "@C:\\list.res"});
  ASSERT_EQ(0, first.exit_code) << first.err;
  const std::string before = tree_.read("out/FULL.LZH");

  tree_.write("list.res", "C:\\tree\\A.TXT\nC:\\tree\\HUGE.BIN\n");
  ASSERT_TRUE(kill_lha_midway(at("out"), at("out/FULL.LZH"), {"a", "-x", "C:\\out\\FULL.LZH", "@C:\\list.res"},
                              env()))
      << "LHA.EXE finished before it could be killed";
  EXPECT_TRUE(before == tree_.read("out/FULL.LZH")) << "archive changed by a killed run";

  // What the killed run left behind does not stop the next one.
  tree_.write("tree/HUGE.BIN", "small now\n");
  auto again = run("LHA.EXE", {"a", "-x", "C:\\out\\FULL.LZH", "@C:\\list.res"});
  EXPECT_EQ(0, again.exit_code) << again.err;
  auto l = run("LHA.EXE", {"l", "C:\\out\\FULL.LZH"});
  EXPECT_NE(std::string::npos, l.out.find("HUGE.BIN")) << l.out;
}

TEST_F(FaultTest, ArchiverKilledUnderTheDriver) {
  const std::string before = make_archive();
  tree_.write("tree/sub/C.TXT", "changed\n");
  // The LHA.EXE that the driver finds is killed by a signal right away.
  tree_.mkdir("wrap");
  testutil::write_script(at("wrap/LHA.EXE"), "kill -9 $$\n");
  auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\FULL.LZH"}, {{"PATH", at("wrap") + ":" + host_path_env()}});
  expect_failed(r, before, "killed archiver");
}

}  // namespace
}  // namespace e2e
