/*
 * Checks how paths are resolved below an open folder descriptor: which symbolic links are refused,
 * which may be followed, and which status each kind of failure gets. The fixture builds a
 * temporary tree and opens it as the start folder through a fault host. Tests plant files, links
 * and modes in the tree, then resolve relative paths from that descriptor. Each parameterised test
 * runs twice, with openat2 reported as present or absent, and expects the same answers both times.
 * The last test races the resolver against a second process that keeps swapping a folder with a
 * link.
 */
#include "platform/files/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

using testutil::TempTree;

// The end of the data and a read error both stop the loop, so an error shows up only as a shorter
// string. A pipe opened without a writer gives an empty one.
std::string read_fd(int fd) {
  std::string s;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

// Runs the body once with openat2 and once walking component by component.
class Beneath : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Set before the first open through host_, so the start folder and every later path are
    // resolved under the same setting.
    host_.have_openat2(GetParam());
    start_ = open_start_folder(host_, t_.path());
    ASSERT_GE(start_, 0);
  }
  void TearDown() override {
    ::close(start_);
  }
  // Writes content only on kOk; after any other status the caller's string keeps what it held.
  // O_NONBLOCK lets a pipe with no writer open at once instead of hanging the test.
  BeneathStatus open_read(const std::string& rel, std::string* content, WayLinks links = WayLinks::kRefuse) {
    int fd = -1;
    BeneathStatus st = open_beneath(host_, start_, rel, O_RDONLY | O_NONBLOCK, &fd, links);
    if (st == BeneathStatus::kOk) {
      *content = read_fd(fd);
      ::close(fd);
    }
    return st;
  }
  TempTree t_;
  testutil::FaultHost host_;
  int start_ = -1;
};

TEST_P(Beneath, EachKindOfPathGetsItsOwnAnswer) {
  t_.write("a/b/file", "data");
  t_.write("other/file", "other");
  // Both levels are made before the outer one loses its mode bits; afterwards an ordinary user
  // could not create anything inside it.
  t_.mkdir("locked/in");
  ::symlink("../other", t_.at("a/link").c_str());
  ::symlink("file", t_.at("a/b/flink").c_str());
  ::mkfifo(t_.at("a/b/fifo").c_str(), 0600);
  ::chmod(t_.at("locked").c_str(), 0);
  struct Case {
    const char* rel;
    BeneathStatus want;
  };
  // A link in the middle and a link at the end have different answers. "a/../other/file" would
  // land on other/file, still inside the start folder, yet it counts as outside because of its
  // "..".
  const Case cases[] = {
      {"a/b/file", BeneathStatus::kOk},
      {"./a//b/./file", BeneathStatus::kOk},
      {"a/link/file", BeneathStatus::kLinkOnWay},
      {"a/b/flink", BeneathStatus::kLinkAtEnd},
      {"a/b/none", BeneathStatus::kMissing},
      {"a/none/file", BeneathStatus::kMissing},
      {"a/b/file/x", BeneathStatus::kNotFolder},
      {"a/../other/file", BeneathStatus::kOutside},
      {"..", BeneathStatus::kOutside},
  };
  for (const Case& c : cases) {
    std::string content;
    EXPECT_EQ(open_read(c.rel, &content), c.want) << c.rel;
    if (c.want == BeneathStatus::kOk) {
      // The two files named "file" differ in content, so this also shows that the right one was
      // opened.
      EXPECT_EQ(content, "data") << c.rel;
    }
  }
  // Root passes mode 0 unhindered and would not be denied. For others the refusal at "locked"
  // comes before anyone can learn that "x" does not exist.
  if (geteuid() != 0) {
    std::string content;
    EXPECT_EQ(open_read("locked/in/x", &content), BeneathStatus::kDenied);
  }
  // A pipe opens without blocking; its metadata is read without following.
  std::string content;
  EXPECT_EQ(open_read("a/b/fifo", &content), BeneathStatus::kOk);
  struct stat st;
  ASSERT_EQ(lstat_beneath(host_, start_, "a/b/flink", &st), BeneathStatus::kOk);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat_beneath(host_, start_, "a/b/file", &st), BeneathStatus::kOk);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(lstat_beneath(host_, start_, "a/link/file", &st), BeneathStatus::kLinkOnWay);
  // An empty relative path stands for the start folder itself.
  ASSERT_EQ(lstat_beneath(host_, start_, "", &st), BeneathStatus::kOk);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ::chmod(t_.at("locked").c_str(), 0700);
}

TEST_P(Beneath, TheStartMayBeALinkTheFoldersBelowMayNot) {
  t_.write("real/sub/file", "data");
  ::symlink(t_.at("real").c_str(), t_.at("named").c_str());
  int start = open_start_folder(host_, t_.at("named"));
  ASSERT_GE(start, 0);
  int fd = -1;
  EXPECT_EQ(open_beneath(host_, start, "sub/file", O_RDONLY, &fd), BeneathStatus::kOk);
  ::close(fd);
  ::close(start);
  // The same link that was accepted as the start is refused here, because it now lies below
  // start_.
  EXPECT_EQ(open_beneath(host_, start_, "named/sub/file", O_RDONLY, &fd), BeneathStatus::kLinkOnWay);
  // A folder to create in, reached the same way.
  int dir = -1;
  std::string last;
  // The last component need not exist: the call hands back its folder and its bare name.
  ASSERT_EQ(open_parent_beneath(host_, start_, "real/sub/new", &dir, &last), BeneathStatus::kOk);
  EXPECT_EQ(last, "new");
  // O_EXCL makes this succeed only if the name was still free, so the lookup itself created
  // nothing.
  int made = ::openat(dir, last.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  EXPECT_GE(made, 0);
  ::close(made);
  ::close(dir);
  EXPECT_EQ(open_parent_beneath(host_, start_, "named/sub/new", &dir, &last), BeneathStatus::kLinkOnWay);
}

TEST_P(Beneath, TrustedLinksOnTheWayAreJudgedOneByOne) {
  // Links made by this process in its own private folders are trusted.
  t_.write("real/file", "data");
  ::chmod(t_.path().c_str(), 0755);
  ::symlink("real", t_.at("one").c_str());
  ::symlink("one", t_.at("two").c_str());
  std::string content;
  // Two links are followed in turn: "two" leads to "one", which leads to "real".
  EXPECT_EQ(open_read("two/file", &content, WayLinks::kTrusted), BeneathStatus::kOk);
  EXPECT_EQ(content, "data");
  EXPECT_EQ(open_read("two/file", &content, WayLinks::kRefuse), BeneathStatus::kLinkOnWay);
  // A folder others may write into lends its links no trust, at any point
  // of a chain.
  t_.mkdir("open");
  ::chmod(t_.at("open").c_str(), 01777);
  ::symlink("../real", t_.at("open/hop").c_str());
  ::symlink("open/hop", t_.at("via").c_str());
  // "via" itself lies in a trusted folder, but its target "open/hop" is a link in a folder with
  // mode 01777. That second hop spoils the chain, although it ends at the harmless "real".
  EXPECT_EQ(open_read("via/file", &content, WayLinks::kTrusted), BeneathStatus::kLinkOnWay);
  ::symlink("via", t_.at("loop").c_str());
  ::unlink(t_.at("via").c_str());
  ::symlink("loop", t_.at("via").c_str());
  // "via" and "loop" now point at each other, so the walk has to give up with a status instead of
  // going round forever.
  EXPECT_EQ(open_read("loop/file", &content, WayLinks::kTrusted), BeneathStatus::kLinkOnWay);
  // A whole host path, from "/".
  int fd = -1;
  EXPECT_EQ(open_host_path(host_, t_.at("two/file"), O_RDONLY, &fd), BeneathStatus::kOk);
  ::close(fd);
  EXPECT_EQ(open_host_path(host_, t_.at("via/file"), O_RDONLY, &fd), BeneathStatus::kLinkOnWay);
}

// The uid and gid of an unprivileged user for the swapping, when this test
// runs as root.
bool nobody(uid_t* uid, gid_t* gid) {
  // The entry lies in storage owned by the library, so the ids are copied out. Null covers an
  // unknown user as well as a failed lookup.
  struct passwd* pw = ::getpwnam("nobody");
  if (!pw) return false;
  *uid = pw->pw_uid;
  *gid = pw->pw_gid;
  return true;
}

// Exchanges the names a and b until killed.
[[noreturn]] void flip_forever(const std::string& a, const std::string& b) {
  // The exchange is atomic: "u/d" exists at every moment, either as the folder or as the link, so
  // the swap alone cannot make it look missing.
  for (;;) ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 2 /* RENAME_EXCHANGE */);
}

constexpr int kMinTrials = 500;
constexpr int kMaxTrials = 20000;

// The test reads as root, which may enter the 0700 folder "secret", so permissions would not hide
// a wrongly followed link. Only the resolver stands between "u/d/f" and the secret content.
TEST_P(Beneath, AFolderFlippedToALinkNeverYieldsTheSecret) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, so that an unprivileged user does the swapping";
  uid_t uid;
  gid_t gid;
  if (!nobody(&uid, &gid)) GTEST_SKIP() << "no user nobody on this host";
  ::chmod(t_.path().c_str(), 0755);
  t_.write("secret/f", "SECRET");
  ::chmod(t_.at("secret").c_str(), 0700);
  t_.write("u/d/f", "public");
  ::symlink(t_.at("secret").c_str(), t_.at("u/alt").c_str());
  // lchown changes the link itself, not the folder it names. The swapping user must own "u" to
  // rename entries in it.
  for (const char* p : {"u", "u/d", "u/d/f"}) ASSERT_EQ(::lchown(t_.at(p).c_str(), uid, gid), 0);
  ASSERT_EQ(::lchown(t_.at("u/alt").c_str(), uid, gid), 0);

  pid_t flipper = fork();
  ASSERT_GE(flipper, 0);
  if (flipper == 0) {
    // The group goes first, since after setuid the process may no longer change it. _exit keeps
    // the child from running the test framework's own shutdown.
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
    flip_forever(t_.at("u/d"), t_.at("u/alt"));
  }
  int seen_ok = 0, seen_link = 0, naive_secret = 0, leaked = 0;
  // Go on until the swap has been seen every way, or the bound is reached: a
  // loaded machine may need more trials before a plain open meets the link.
  for (int i = 0; i < kMaxTrials && (i < kMinTrials || seen_ok == 0 || seen_link == 0 || naive_secret == 0);
       ++i) {
    std::string content;
    BeneathStatus st = open_read("u/d/f", &content);
    if (st == BeneathStatus::kOk) {
      ++seen_ok;
      if (content != "public") ++leaked;
    } else if (st == BeneathStatus::kLinkOnWay) {
      ++seen_link;
    }
    // What a plain open by the full path gives meanwhile: the swap works.
    if (naive_secret == 0) {
      // O_NOFOLLOW guards only the last component "f"; a link at "u/d" is still followed, which is
      // how this open reaches the secret.
      int fd = ::open(t_.at("u/d/f").c_str(), O_RDONLY | O_NOFOLLOW);
      if (fd >= 0) {
        if (read_fd(fd) == "SECRET") ++naive_secret;
        ::close(fd);
      }
    }
  }
  ::kill(flipper, SIGKILL);
  ::waitpid(flipper, nullptr, 0);
  // The zero counts only together with the checks below, which show that both states of the swap
  // were really met.
  EXPECT_EQ(leaked, 0);
  EXPECT_GT(seen_ok, 0);
  EXPECT_GT(seen_link, 0);
  EXPECT_GT(naive_secret, 0) << "the swap never took effect: the test proves nothing";
}

// Gives names such as Resolve/Beneath.EachKindOfPathGetsItsOwnAnswer/Openat2, so a failure tells
// which way of resolving broke.
INSTANTIATE_TEST_SUITE_P(Resolve, Beneath, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Openat2" : "ComponentWalk";
                         });

}  // namespace
