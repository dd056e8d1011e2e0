#include "platform/files/own_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/testutil/temp_tree.h"
#include "platform/host_posix.h"

namespace {

using testutil::TempTree;

struct stat lstat_of(const std::string& p) {
  struct stat st = {};
  ::lstat(p.c_str(), &st);
  return st;
}

std::string read_fd(int fd) {
  std::string s;
  char buf[256];
  ssize_t n;
  ::lseek(fd, 0, SEEK_SET);
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

bool nobody(uid_t* uid, gid_t* gid) {
  struct passwd* pw = ::getpwnam("nobody");
  if (!pw) return false;
  *uid = pw->pw_uid;
  *gid = pw->pw_gid;
  return true;
}

class OwnFile : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(t_.path().c_str(), 01777); }
  std::string at(const std::string& rel) const { return t_.at(rel); }
  TempTree t_;
};

TEST_F(OwnFile, AWorkFileIsNewAndPrivateWhateverWasThere) {
  mode_t old = ::umask(0);
  int fd = -1;
  ASSERT_EQ(create_work_file(posix_host(), at("new"), &fd), OwnFileStatus::kOk);
  EXPECT_EQ(lstat_of(at("new")).st_mode & 07777, 0600u);
  ::close(fd);
  ::umask(old);

  // The user's own file, open to others and with a second name: replaced,
  // the other name keeps its content.
  t_.write("mine", "old list");
  ::chmod(at("mine").c_str(), 0666);
  ::link(at("mine").c_str(), at("second").c_str());
  ino_t before = lstat_of(at("mine")).st_ino;
  ASSERT_EQ(create_work_file(posix_host(), at("mine"), &fd), OwnFileStatus::kOk);
  EXPECT_NE(lstat_of(at("mine")).st_ino, before);
  EXPECT_EQ(lstat_of(at("mine")).st_mode & 07777, 0600u);
  EXPECT_EQ(read_fd(fd), "");
  ASSERT_EQ(::write(fd, "x\n", 2), 2);
  EXPECT_EQ(read_fd(fd), "x\n");  // read back through the same descriptor
  ::close(fd);
  EXPECT_EQ(t_.read("second"), "old list");

  // Links, pipes and folders are left alone.
  t_.write("target", "keep");
  ::symlink(at("target").c_str(), at("link").c_str());
  ::mkfifo(at("fifo").c_str(), 0666);
  t_.mkdir("dir");
  for (const char* n : {"link", "fifo", "dir"}) {
    EXPECT_EQ(create_work_file(posix_host(), at(n), &fd), OwnFileStatus::kNotPlain) << n;
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(open_own_output(posix_host(), at(n), 0644, &fd), OwnFileStatus::kNotPlain) << n;
  }
  EXPECT_EQ(t_.read("target"), "keep");
  EXPECT_TRUE(S_ISLNK(lstat_of(at("link")).st_mode));
}

TEST_F(OwnFile, AnOutputTheUserOwnsIsWrittenInPlaceUnlessOthersShareIt) {
  t_.write("list", "old contents");
  ::chmod(at("list").c_str(), 0640);
  ino_t before = lstat_of(at("list")).st_ino;
  int fd = -1;
  ASSERT_EQ(open_own_output(posix_host(), at("list"), 0644, &fd), OwnFileStatus::kOk);
  ASSERT_EQ(::write(fd, "new", 3), 3);
  ::close(fd);
  EXPECT_EQ(lstat_of(at("list")).st_ino, before);
  EXPECT_EQ(lstat_of(at("list")).st_mode & 07777, 0640u);
  EXPECT_EQ(t_.read("list"), "new");

  // Writable by others: someone may hold it open; a new file takes the name.
  // (The old one is held open here so that its inode is not reused.)
  ::chmod(at("list").c_str(), 0666);
  int held = ::open(at("list").c_str(), O_RDONLY);
  ASSERT_EQ(open_own_output(posix_host(), at("list"), 0644, &fd), OwnFileStatus::kOk);
  ::close(fd);
  EXPECT_NE(lstat_of(at("list")).st_ino, before);
  EXPECT_EQ(lstat_of(at("list")).st_mode & 0022, 0u);
  ::close(held);
  // A second name (a hard link) is never written through.
  t_.write("precious", "precious");
  ::link(at("precious").c_str(), at("alias").c_str());
  ASSERT_EQ(open_own_output(posix_host(), at("alias"), 0644, &fd), OwnFileStatus::kOk);
  ::close(fd);
  EXPECT_EQ(t_.read("precious"), "precious");
  // A device is written as a shell writes it.
  ASSERT_EQ(open_own_output(posix_host(), "/dev/null", 0644, &fd), OwnFileStatus::kOk);
  ::close(fd);
}

TEST_F(OwnFile, AnotherUsersFileIsNeverWrittenEvenByRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  uid_t uid;
  gid_t gid;
  if (!nobody(&uid, &gid)) GTEST_SKIP() << "no user nobody on this host";
  t_.write("_LHA_.RES", "planted\n");
  ::chmod(at("_LHA_.RES").c_str(), 0666);
  ASSERT_EQ(::chown(at("_LHA_.RES").c_str(), uid, gid), 0);
  int fd = -1;
  EXPECT_EQ(create_work_file(posix_host(), at("_LHA_.RES"), &fd), OwnFileStatus::kOtherOwner);
  EXPECT_EQ(open_own_output(posix_host(), at("_LHA_.RES"), 0644, &fd), OwnFileStatus::kOtherOwner);
  EXPECT_EQ(open_own_input(posix_host(), at("_LHA_.RES"), nullptr, false, &fd), OwnFileStatus::kOtherOwner);
  EXPECT_EQ(own_output_refusal(posix_host(), at("_LHA_.RES")), OwnFileStatus::kOtherOwner);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(t_.read("_LHA_.RES"), "planted\n");
  EXPECT_EQ(lstat_of(at("_LHA_.RES")).st_uid, uid);
}

TEST_F(OwnFile, ReadingBackTakesOnlyAFileNoOneElseCanHaveWritten) {
  int fd = -1;
  ASSERT_EQ(create_work_file(posix_host(), at("work"), &fd), OwnFileStatus::kOk);
  ASSERT_EQ(::write(fd, "list\n", 5), 5);
  FileIdentity id = identity_of(fd);
  ::close(fd);
  EXPECT_EQ(id.size, 5u);
  ASSERT_EQ(open_own_input(posix_host(), at("work"), &id, true, &fd), OwnFileStatus::kOk);
  EXPECT_EQ(read_fd(fd), "list\n");
  ::close(fd);
  EXPECT_EQ(open_own_input(posix_host(), at("none"), nullptr, false, &fd), OwnFileStatus::kMissing);

  // Grown since, replaced since, open to others, linked: refused.
  t_.write("work", "list\nC:\\etc\\shadow\n");
  ::chmod(at("work").c_str(), 0600);
  EXPECT_EQ(open_own_input(posix_host(), at("work"), &id, true, &fd), OwnFileStatus::kChanged);
  EXPECT_EQ(open_own_input(posix_host(), at("work"), &id, false, &fd), OwnFileStatus::kOk);
  ::close(fd);
  int held = ::open(at("work").c_str(), O_RDONLY);  // its inode is not reused
  ::unlink(at("work").c_str());
  t_.write("work", "list\n");
  ::chmod(at("work").c_str(), 0600);
  EXPECT_EQ(open_own_input(posix_host(), at("work"), &id, true, &fd), OwnFileStatus::kChanged);
  ::close(held);
  ::chmod(at("work").c_str(), 0620);
  EXPECT_EQ(open_own_input(posix_host(), at("work"), nullptr, false, &fd), OwnFileStatus::kOpenToOthers);
  ::chmod(at("work").c_str(), 0600);
  ::link(at("work").c_str(), at("work2").c_str());
  EXPECT_EQ(open_own_input(posix_host(), at("work"), nullptr, false, &fd), OwnFileStatus::kOpenToOthers);
  ::symlink(at("work2").c_str(), at("wlink").c_str());
  EXPECT_EQ(open_own_input(posix_host(), at("wlink"), nullptr, false, &fd), OwnFileStatus::kNotPlain);
}

constexpr int kTrials = 300;

// Another user plants the name before each run and appends to whatever the
// name holds, in a loop: what root reads back is always exactly what it wrote.
TEST_F(OwnFile, APlantingUserNeverGetsALineIntoRootsList) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, so that an unprivileged user plants the file";
  uid_t uid;
  gid_t gid;
  if (!nobody(&uid, &gid)) GTEST_SKIP() << "no user nobody on this host";
  const std::string name = at("_LHA_.RES");
  pid_t planter = fork();
  ASSERT_GE(planter, 0);
  if (planter == 0) {
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
    for (;;) {
      int f = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
      if (f >= 0) {
        ::fchmod(f, 0666);
        ssize_t ignored = ::write(f, "C:\\etc\\shadow\n", 14);
        (void)ignored;
        ::close(f);
      }
    }
  }
  // The trials begin once the planter is at work: they may be over before
  // a freshly forked child has run at all.
  for (int wait = 0; wait < 2000 && ::access(name.c_str(), F_OK) != 0; ++wait) ::usleep(1000);
  const std::string mine = "C:\\DATA\\A.TXT\n";
  int made = 0, refused = 0, wrong = 0;
  for (int i = 0; i < kTrials; ++i) {
    int fd = -1;
    OwnFileStatus st = create_work_file(posix_host(), name, &fd);
    if (st != OwnFileStatus::kOk) {
      EXPECT_EQ(st, OwnFileStatus::kOtherOwner);
      ++refused;
      // The planter's file stays untouched by the run; the test clears it.
      ::unlink(name.c_str());
      continue;
    }
    ++made;
    ASSERT_EQ(::write(fd, mine.data(), mine.size()), static_cast<ssize_t>(mine.size()));
    FileIdentity id = identity_of(fd);
    if (read_fd(fd) != mine) ++wrong;
    ::close(fd);
    int again = -1;
    if (open_own_input(posix_host(), name, &id, true, &again) == OwnFileStatus::kOk) {
      if (read_fd(again) != mine) ++wrong;
      ::close(again);
    } else {
      ++wrong;
    }
    ::unlink(name.c_str());
  }
  ::kill(planter, SIGKILL);
  ::waitpid(planter, nullptr, 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(made, 0);
  EXPECT_GT(refused, 0) << "the planter never got in first: the test proves less";
}

}  // namespace
