// How LHA.EXE a replaces an archive on a shared host: one writer at a time
// (real concurrent runs), private new archives, kept modes, and nothing
// left for good by a run killed just before its new archive took the name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lzh/archive_lock.h"
#include "lzh/archive_writer.h"
#include "lzh/archive_writer_test_support.h"
#include "codec/common/codec_test_support.h"
#include "tests/e2e/lha_test_peers.h"
#include "platform/files/binary_file.h"
#include "platform/host_fs.h"
#include "tests/testutil/fault_host.h"
#include "platform/host_posix.h"

namespace {

// The environment of an LHA.EXE started by hand: the test's own, but
// without DOSDRIVES, so its drive C is the host's root.
class ChildEnv {
 public:
  ChildEnv() {
    host_.fix_env("DOSDRIVES", std::nullopt);
    all_ = host_.environment();
    for (std::string& e : all_) ptrs_.push_back(e.data());
    ptrs_.push_back(nullptr);
  }
  char** envp() { return ptrs_.data(); }

 private:
  testutil::FaultHost host_;
  std::vector<std::string> all_;
  std::vector<char*> ptrs_;
};

using testutil::ProgramResult;

std::string lines_of(const std::string& prefix, int n) {
  std::string s;
  for (int i = 0; i < 2000 * n; ++i) s += prefix + " line " + std::to_string(i) + "\n";
  return s;
}

// Member names as LHA.EXE l lists them (the last column).
bool lists_member(const std::string& listing, const std::string& name) {
  return listing.find(" " + name + "\n") != std::string::npos;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  EXPECT_TRUE(host_list_dir(posix_host(), dir, &names));
  return names;
}

uint32_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* set : {"A", "B", "C", "D"}) {
      for (int i = 1; i <= 3; ++i) {
        std::string name = std::string(set) + std::to_string(i) + ".TXT";
        t_.write(name, lines_of(name, i));
        inputs_.push_back(name);
      }
    }
  }
  std::vector<std::string> set_of(const std::string& letter) const {
    std::vector<std::string> v;
    for (int i = 1; i <= 3; ++i) v.push_back(letter + std::to_string(i) + ".TXT");
    return v;
  }
  ProgramResult add(const std::string& archive, const std::vector<std::string>& names) const {
    std::vector<std::string> args{"a", archive};
    args.insert(args.end(), names.begin(), names.end());
    return lha_test::run_lha(args, t_.path());
  }
  std::string listing(const std::string& archive) const {
    ProgramResult r = lha_test::run_lha({"l", archive}, t_.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }
  // Only the inputs and the named archives are in the folder.
  void expect_no_side_files(const std::vector<std::string>& archives) const {
    std::vector<std::string> want = inputs_;
    want.insert(want.end(), archives.begin(), archives.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(t_.path()), want);
  }

  testutil::TempTree t_;
  std::vector<std::string> inputs_;
};

// Two runs on one archive at once, first while it is created and then while
// it is updated: afterwards every member set is there.
TEST_F(WriterTest, ConcurrentWritersLoseNothing) {
  constexpr int kRepetitions = 20;
  std::vector<std::string> archives;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    SCOPED_TRACE(rep);
    std::string archive = "R" + std::to_string(rep);
    archives.push_back(archive + ".LZH");
    for (const auto& round : {std::pair<const char*, const char*>{"A", "B"}, {"C", "D"}}) {
      ProgramResult r1, r2;
      std::thread first([&] { r1 = add(archive, set_of(round.first)); });
      std::thread second([&] { r2 = add(archive, set_of(round.second)); });
      first.join();
      second.join();
      EXPECT_EQ(r1.exit_code, 0) << r1.err;
      EXPECT_EQ(r2.exit_code, 0) << r2.err;
    }
    std::string list = listing(archive);
    for (const char* letter : {"A", "B", "C", "D"}) {
      for (const std::string& n : set_of(letter)) EXPECT_TRUE(lists_member(list, n)) << n << "\n" << list;
    }
  }
  expect_no_side_files(archives);
}

// A second writer says it waits and goes on once the first lets go, both
// when the archive exists and when it is still to be made.
TEST_F(WriterTest, SecondWriterSaysItWaits) {
  for (bool exists : {true, false}) {
    SCOPED_TRACE(exists);
    std::string archive = exists ? "OLD" : "NEW";
    if (exists) {
      ASSERT_EQ(add(archive, {"A1.TXT"}).exit_code, 0);
    }
    std::string why;
    std::unique_ptr<ArchiveLock> held = ArchiveLock::acquire(posix_host(), t_.at(archive + ".LZH"), &why);
    ASSERT_TRUE(held) << why;

    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    std::string lha = testutil::bin_path("LHA.EXE");
    ChildEnv env;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(err_pipe[1], 2);
      close(err_pipe[0]);
      close(err_pipe[1]);
      if (chdir(t_.path().c_str()) != 0) _exit(120);
      char* args[] = {lha.data(), const_cast<char*>("a"), archive.data(), const_cast<char*>("B1.TXT"), nullptr};
      execve(lha.c_str(), args, env.envp());
      _exit(121);
    }
    close(err_pipe[1]);
    // Read until the child says it is waiting (it cannot end before we let go).
    std::string err;
    char buf[256];
    while (err.find('\n') == std::string::npos) {
      ssize_t n = read(err_pipe[0], buf, sizeof buf);
      if (n <= 0) break;
      err.append(buf, static_cast<size_t>(n));
    }
    EXPECT_NE(err.find("waiting"), std::string::npos) << err;
    EXPECT_NE(err.find(archive), std::string::npos) << err;
    held.reset();
    for (ssize_t n; (n = read(err_pipe[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
    close(err_pipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    std::string list = listing(archive);
    EXPECT_TRUE(lists_member(list, "B1.TXT")) << list;
    if (exists) {
      EXPECT_TRUE(lists_member(list, "A1.TXT")) << list;
    }
  }
  expect_no_side_files({"NEW.LZH", "OLD.LZH"});
}

TEST_F(WriterTest, NewArchivesArePrivateAndUpdatesKeepTheMode) {
  for (mode_t mask : {022, 000, 0277}) {
    SCOPED_TRACE(mask);
    std::string archive = "M" + std::to_string(mask);
    mode_t before = umask(mask);
    ProgramResult r = add(archive, {"A1.TXT"});
    umask(before);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(mode_of(t_.at(archive + ".LZH")), 0600u);

    ASSERT_EQ(chmod(t_.at(archive + ".LZH").c_str(), 0640), 0);
    before = umask(mask);
    r = add(archive, {"B1.TXT"});
    umask(before);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(mode_of(t_.at(archive + ".LZH")), 0640u);
    EXPECT_TRUE(lists_member(listing(archive), "B1.TXT"));
  }
}

// A run killed after its new archive got its scratch name and before that
// replaced the archive leaves a full-size file beside it; the next run on
// the archive removes it (and a lock file the killed run held).
// A run told to stop while it creates an archive takes its lock file with
// it: the stopped run reads its list from a pipe nobody writes to.
TEST_F(WriterTest, StoppedRunLeavesNoLockFile) {
  ASSERT_EQ(mkfifo(t_.at("LIST.RES").c_str(), 0600), 0);
  std::string lha = testutil::bin_path("LHA.EXE");
  ChildEnv env;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(t_.path().c_str()) != 0) _exit(120);
    char* args[] = {lha.data(), const_cast<char*>("a"), const_cast<char*>("STOP"), const_cast<char*>("@LIST.RES"),
                    nullptr};
    execve(lha.c_str(), args, env.envp());
    _exit(121);
  }
  const std::string lock = ArchiveLock::lock_file_path(t_.at("STOP.LZH"));
  struct stat st;
  for (int i = 0; i < 6000 && stat(lock.c_str(), &st) != 0; ++i) usleep(10000);
  ASSERT_EQ(stat(lock.c_str(), &st), 0) << "the run never took its lock";
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  unlink(t_.at("LIST.RES").c_str());
  expect_no_side_files({});
}

TEST_F(WriterTest, KilledRunLeavesNothingForGood) {
  for (bool exists : {true, false}) {
    SCOPED_TRACE(exists);
    std::string archive = exists ? "KEPT" : "FRESH";
    std::string host = t_.at(archive + ".LZH");
    if (exists) {
      ASSERT_EQ(add(archive, {"A1.TXT"}).exit_code, 0);
    }
    std::string old_bytes = exists ? testutil::read_file(host) : "";
    const std::string big = lines_of("killed", 20);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      testutil::FaultHost faults;
      faults.before_rename([](const std::string&, const std::string&) { raise(SIGKILL); });
      std::string why;
      std::unique_ptr<ArchiveLock> lock = ArchiveLock::acquire(faults, host, &why);
      std::unique_ptr<ArchiveWriter> w = ArchiveWriter::create(faults, host);
      if (!lock || !w) _exit(3);
      MemberInfo mi;
      mi.name.name = "KILLED.TXT";
      if (lzh_test::add_stored_bytes(*w, mi, codec_test::to_bytes(big)) != AddOutcome::kOk) _exit(4);
      w->finish();
      _exit(5);  // not reached: the rename step kills the run
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // What the kill left: the full new archive under its scratch name.
    HostStat scratch;
    ASSERT_TRUE(host_stat(posix_host(), ArchiveLock::scratch_path(host), &scratch));
    EXPECT_GT(scratch.size, big.size());
    EXPECT_EQ(testutil::read_file(host), old_bytes);

    ProgramResult r = add(archive, {"B1.TXT"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string list = listing(archive);
    EXPECT_TRUE(lists_member(list, "B1.TXT")) << list;
    EXPECT_FALSE(lists_member(list, "KILLED.TXT")) << list;
    if (exists) {
      EXPECT_TRUE(lists_member(list, "A1.TXT")) << list;
    }
  }
  expect_no_side_files({"FRESH.LZH", "KEPT.LZH"});
}

// The side files are named after the archive, hidden, and recognisable.
TEST(ArchiveLockTest, SideFileNames) {
  struct Row {
    std::string archive, scratch, lock;
  } rows[] = {
      {"/d/U.LZH", "/d/.U.LZH.lha-new", "/d/.U.LZH.lha-lock"},
      {"/U.LZH", "/.U.LZH.lha-new", "/.U.LZH.lha-lock"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ArchiveLock::scratch_path(r.archive), r.scratch);
    EXPECT_EQ(ArchiveLock::lock_file_path(r.archive), r.lock);
    EXPECT_TRUE(ArchiveLock::is_side_file(r.scratch));
    EXPECT_TRUE(ArchiveLock::is_side_file(r.lock));
    EXPECT_FALSE(ArchiveLock::is_side_file(r.archive));
  }
  // A name near the host's limit still gets side names that fit.
  std::string long_archive = "/d/" + std::string(250, 'L');
  for (const std::string& side : {ArchiveLock::scratch_path(long_archive), ArchiveLock::lock_file_path(long_archive)}) {
    EXPECT_LE(side.size() - 3, 255u) << side;
    EXPECT_TRUE(ArchiveLock::is_side_file(side));
  }
  EXPECT_NE(ArchiveLock::scratch_path(long_archive), ArchiveLock::scratch_path(long_archive + "M"));
}

}  // namespace
