// Another user on the same host tries to steer root's backup: a folder on
// the way swapped for a link, a chain of links, a planted list file, an
// archive others may read, a NUL in a list line, a full disk. Each probe
// runs as root with `nobody` doing the swapping, for a bounded number of
// trials.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

constexpr const char* kSecret = "SECRET-ONLY-ROOT-MAY-READ";
constexpr int kTrials = 12;

bool nobody_ids(uid_t* uid, gid_t* gid) {
  struct passwd* pw = ::getpwnam("nobody");
  if (!pw) return false;
  *uid = pw->pw_uid;
  *gid = pw->pw_gid;
  return true;
}

// A process of `nobody` doing `step` again and again until it is ended.
class Hostile {
 public:
  Hostile(uid_t uid, gid_t gid, std::function<void()> step) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(2);
      for (;;) step();
    }
  }
  ~Hostile() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

class Steering : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, so that another user can do the swapping";
    if (!nobody_ids(&uid_, &gid_)) GTEST_SKIP() << "no user nobody on this host";
    tree_.mkdir("secret");
    tree_.write("secret/shadow", std::string(kSecret) + "\n");
    ::chmod(at("secret/shadow").c_str(), 0600);
    ::chmod(at("secret").c_str(), 0700);
    // t is root's, t/u the other user's, with a folder d of theirs.
    tree_.mkdir("t/u/d");
    tree_.write("t/u/d/shadow", "mine\n");
    give("t/u");
    give("t/u/d");
    give("t/u/d/shadow");
  }
  void give(const std::string& rel) { ASSERT_EQ(::lchown(at(rel).c_str(), uid_, gid_), 0) << rel; }
  bool archive_holds_secret(const std::string& rel) {
    return testutil::read_file(at(rel)).find(kSecret) != std::string::npos;
  }
  // d and a link to the secret folder, swapped in turn by the other user.
  std::function<void()> flip() {
    std::string d = at("t/u/d"), real = at("t/u/d.real"), secret = at("secret");
    return [d, real, secret] {
      if (::rename(d.c_str(), real.c_str()) == 0) {
        ::symlink(secret.c_str(), d.c_str());
        ::usleep(200);
        ::unlink(d.c_str());
        ::rename(real.c_str(), d.c_str());
      }
    };
  }
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(Steering, AFolderSwappedForALinkIsLeftOutByName) {
  ASSERT_EQ(::rename(at("t/u/d").c_str(), at("t/u/d.real").c_str()), 0);
  ASSERT_EQ(::symlink(at("secret").c_str(), at("t/u/d").c_str()), 0);
  give("t/u/d");
  testutil::write_file(at("work/list"), "C:\\t\\u\\d\\shadow\n");
  auto r = run("LHA.EXE", {"a", "-xz", "C:\\out\\R.LZH", "@C:\\work\\list"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("shadow"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
  EXPECT_FALSE(archive_holds_secret("out/R.LZH"));
}

TEST_F(Steering, AFlippingFolderNeverBringsInAFileTheUserMayNotRead) {
  testutil::write_file(at("work/list"), "C:\\t\\u\\d\\shadow\n");
  Hostile h(uid_, gid_, flip());
  for (int i = 0; i < kTrials; ++i) {
    std::string name = "out/R" + std::to_string(i) + ".LZH";
    auto r = run("LHA.EXE", {"a", "-xz", "C:\\" + name.substr(0, 3) + "\\" + name.substr(4), "@C:\\work\\list"});
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.err;
    EXPECT_FALSE(archive_holds_secret(name)) << "trial " << i;
  }
}

TEST_F(Steering, TheWholePipelineWithAFlippingFolderNeverStoresTheSecret) {
  Hostile h(uid_, gid_, flip());
  for (int i = 0; i < kTrials; ++i) {
    std::string name = "P" + std::to_string(i) + ".LZH";
    auto r = zarbel({"/SINCE=80-01-01", "/LHA=z", "C:\\t\\...\\", "C:\\out\\" + name});
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.err;
    EXPECT_FALSE(archive_holds_secret("out/" + name)) << "trial " << i << "\n" << r.err;
  }
}

TEST_F(Steering, AChainOfLinksIsStoredAsItsFirstLinkNeverFollowed) {
  // root's link -> the other user's link -> the secret.
  ASSERT_EQ(::symlink(at("secret/shadow").c_str(), at("t/u/l2").c_str()), 0);
  give("t/u/l2");
  ASSERT_EQ(::symlink(at("t/u/l2").c_str(), at("t/l1").c_str()), 0);
  auto r = run("LHA.EXE", {"a", "-z", "C:\\out\\C.LZH", "C:\\t\\l1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(archive_holds_secret("out/C.LZH"));
  // The member is the link itself: its target, not what it leads to.
  EXPECT_NE(testutil::read_file(at("out/C.LZH")).find("l1|"), std::string::npos);
}

TEST_F(Steering, APlantedListFileIsNeverUsed) {
  ::chmod(at("work").c_str(), 01777);
  tree_.write("data/A.TXT", "a\n");
  struct Row {
    const char* name;
    const char* said;  // the run's own message for the file it could not make
  } rows[] = {
      {"_LHA_.RES", "\nC:\\work\\_LHA_.RES "},  // the line naming it, then why
      {"_KOLP_.RES", "Output File(C:\\work\\_KOLP_.RES) not Created"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string rel = std::string("work/") + row.name;
    tree_.write(rel, "C:\\secret\\shadow\n");
    give(rel);
    ::chmod(at(rel).c_str(), 0666);
    auto r = zarbel({"/SINCE=80-01-01", "/LHA=z", "C:\\data\\", "C:\\out\\L.LZH"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("out/L.LZH")));
    EXPECT_EQ(testutil::read_file(at(rel)), "C:\\secret\\shadow\n");
    ::unlink(at(rel).c_str());
  }
}

TEST_F(Steering, TheListRootArchivesIsTheListRootMade) {
  ::chmod(at("work").c_str(), 01777);
  tree_.write("data/A.TXT", "a\n");
  tree_.write("data/B.TXT", "b\n");
  std::string res = at("work/_LHA_.RES");
  Hostile h(uid_, gid_, [res] {
    int f = ::open(res.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0666);
    if (f >= 0) {
      ::fchmod(f, 0666);
      ssize_t ignored = ::write(f, "C:\\secret\\shadow\n", 17);
      (void)ignored;
      ::close(f);
    }
  });
  int made = 0;
  for (int i = 0; i < kTrials; ++i) {
    std::string name = "L" + std::to_string(i) + ".LZH";
    auto r = zarbel({"/SINCE=80-01-01", "/LHA=z", "C:\\data\\", "C:\\out\\" + name});
    EXPECT_FALSE(archive_holds_secret("out/" + name)) << "trial " << i << "\n" << r.err;
    if (r.exit_code == 0) {
      ++made;
      auto l = run("LHA.EXE", {"l", "C:\\out\\" + name});
      EXPECT_NE(l.out.find("A.TXT"), std::string::npos) << l.out;
      EXPECT_EQ(l.out.find("shadow"), std::string::npos) << l.out;
    } else {
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find("_LHA_.RES"), std::string::npos) << r.err;
    }
    // The other user's file, if any, is theirs to keep; the next trial
    // starts from a clean folder.
    ::unlink(res.c_str());
  }
  (void)made;
}

TEST_F(Steering, AnotherUsersArchiveUpdatedByRootIsRootsAndPrivate) {
  tree_.write("data/A.TXT", "a\n");
  tree_.write("data/B.TXT", "b\n");
  ASSERT_EQ(run("LHA.EXE", {"a", "C:\\out\\N.LZH", "C:\\data\\A.TXT"}).exit_code, 0);
  give("out/N.LZH");
  ::chmod(at("out/N.LZH").c_str(), 0666);
  auto r = run("LHA.EXE", {"a", "C:\\out\\N.LZH", "C:\\data\\B.TXT"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  struct stat st;
  ASSERT_EQ(::stat(at("out/N.LZH").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string warning = "N.LZH: the archive belonged to another user";
  size_t said = r.err.find(warning);
  ASSERT_NE(said, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(warning, said + warning.size()), std::string::npos) << "said once: " << r.err;

  // The running user's own archive keeps its mode, and nothing is said.
  ::chmod(at("out/N.LZH").c_str(), 0644);
  auto own = run("LHA.EXE", {"a", "C:\\out\\N.LZH", "C:\\data\\A.TXT"});
  EXPECT_EQ(own.exit_code, 0) << own.err;
  ASSERT_EQ(::stat(at("out/N.LZH").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(own.err.find("belonged"), std::string::npos) << own.err;
}

// Not a race, and no other user needed.
TEST_F(E2E, AResponseLineWithANulIsRefusedByName) {
  tree_.write("data/small.txt", "small\n");
  tree_.write("data/ok.txt", "ok\n");
  testutil::write_file(at("work/list"), std::string("C:\\data\\small.txt\0junk\nC:\\data\\ok.txt\n", 38));
  auto r = run("LHA.EXE", {"a", "-z", "C:\\out\\N.LZH", "@C:\\work\\list"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("small.txt?junk: a line of the response file holds a NUL byte"), std::string::npos) << r.err;
  auto l = run("LHA.EXE", {"l", "C:\\out\\N.LZH"});
  EXPECT_NE(l.out.find("ok.txt"), std::string::npos) << l.out;
  EXPECT_EQ(l.out.find("junk"), std::string::npos) << l.out;
}

TEST_F(E2E, AFullDiskNamesTheNewArchive) {
  std::string big;
  uint32_t x = 12345;
  for (int i = 0; i < (1 << 20); ++i) {
    x = x * 1103515245u + 12345u;
    big += static_cast<char>(x >> 24);
  }
  tree_.write("data/BIG.BIN", big);
  for (bool update : {false, true}) {
    SCOPED_TRACE(update ? "update" : "new archive");
    if (update) {
      tree_.write("data/SMALL.TXT", "small\n");
      ASSERT_EQ(run("LHA.EXE", {"a", "-z", "C:\\out\\F.LZH", "C:\\data\\SMALL.TXT"}).exit_code, 0);
    }
    // A file-size limit stands for the full disk: writes past it fail with EFBIG.
    std::string lha = testutil::bin_path("LHA.EXE");
    testutil::ProgramOptions o;
    o.env = env();
    o.cwd = at("");
    auto full = testutil::run_program(
        {"sh", "-c", "trap '' XFSZ; ulimit -f 256; exec \"$0\" a -z 'C:\\out\\F.LZH' 'C:\\data\\BIG.BIN'", lha}, o);
    EXPECT_EQ(full.exit_code, 2) << full.err;
    EXPECT_NE(full.err.find("F.LZH: the archive cannot be written (no room on the disk for the new archive"),
              std::string::npos)
        << full.err;
    EXPECT_EQ(full.err.find("scratch"), std::string::npos) << full.err;
  }
}

}  // namespace
}  // namespace e2e
