// The set-up scripts' package step: it waits for a package lock that another
// manager holds, says so, and gives up after the bound without touching apt.
// The lock here is a real POSIX record lock held by this test process on a
// file of its own, shown to the script through ZARBEL_APT_LOCKS.
#include <fcntl.h>
#include <unistd.h>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

class SetupScriptTest : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    tree_.write("lock", "");
    tree_.mkdir("stub");
    // Stand-ins that record a call: the step must not reach apt while locked.
    for (const char* tool : {"apt-get", "sudo"})
      testutil::write_script(at(std::string("stub/") + tool), "echo " + std::string(tool) + " >> " + at("calls") + "\n");
  }

  // Sources deps.sh and runs `call` in bash.
  testutil::ProgramResult setup_step(const std::string& call) const {
    testutil::ProgramOptions o;
    o.env["ZARBEL_APT_LOCKS"] = at("lock");
    o.env["ZARBEL_LOCK_WAIT"] = "1";
    const char* path = std::getenv("PATH");
    o.env["PATH"] = at("stub") + ":" + (path ? path : "/usr/bin:/bin");
    return testutil::run_program(
        {"bash", "-c", ". \"$1\" && " + call, "setup", std::string(ZARBEL_SOURCE_DIR) + "/scripts/deps.sh"}, o);
  }

  std::string calls() const { return bytes_of("calls").value_or(""); }
};

TEST_F(SetupScriptTest, AFreeLockIsNotWaitedFor) {
  auto r = setup_step("wait_for_package_lock");
  EXPECT_EQ(0, r.exit_code) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("Waiting")) << r.err;
}

TEST_F(SetupScriptTest, AHeldLockIsWaitedForThenNamed) {
  int fd = ::open(at("lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock held {};
  held.l_type = F_WRLCK;
  held.l_whence = SEEK_SET;
  ASSERT_EQ(0, ::fcntl(fd, F_SETLK, &held));
  const std::string me = std::to_string(::getpid());
  struct stat st;
  ASSERT_EQ(0, ::stat(at("lock").c_str(), &st));
  if (testutil::read_file("/proc/locks").find(":" + std::to_string(st.st_ino) + " ") == std::string::npos)
    GTEST_SKIP() << "this kernel does not show record locks in /proc/locks";

  // A package that no system has, so the step must install something.
  auto r = setup_step("need_packages zarbel-test-no-such-package");
  ::close(fd);
  EXPECT_EQ(1, r.exit_code) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("==> Waiting for the package lock (held by process " + me)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("at most 1 s")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("still held by process " + me)) << r.err;
  EXPECT_EQ("", calls()) << "apt-get ran while the lock was held";
}

TEST_F(SetupScriptTest, InstalledPackagesNeedNoApt) {
  auto r = setup_step("need_packages bash");
  EXPECT_EQ(0, r.exit_code) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("==> Packages: all installed")) << r.err;
  EXPECT_EQ("", calls());
}

}  // namespace
}  // namespace e2e
