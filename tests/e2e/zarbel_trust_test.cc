// The current directory supplies companions and PELTIX.INI only when it
// belongs to the running user (or root) and no one else may write into it.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/zarbel_fixture_test.h"

namespace zarbel_e2e {
namespace {

struct TrustCase {
  const char* name;
  mode_t mode;
  uid_t owner;  // kRunningUser: whoever runs the test
  bool trusted;
};

constexpr uid_t kRunningUser = static_cast<uid_t>(-1);
// No account owns this id on a test host.
constexpr uid_t kStranger = 4242;

class ZarbelTrust : public ZarbelRun {
 protected:
  // The current directory with its own LHA.EXE and KOLP.EXE, which say that
  // they ran, and a PELTIX.INI whose option shows in LHA's switch word.
  void plant() {
    const std::string marks = tree_.at("marks");
    tree_.mkdir("marks");
    testutil::write_script(tree_.at("cwd/LHA.EXE"),
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + marks + "/lha'\n");
    write_kolp("cwd/KOLP.EXE", "cwd");
    tree_.write("cwd/PELTIX.INI", "[zarbel]\n/LHA=n\n");
  }
  void set_cwd(mode_t mode, uid_t owner) {
    ASSERT_EQ(::chmod(tree_.at("cwd").c_str(), mode), 0);
    if (owner != kRunningUser) {
      ASSERT_EQ(::chown(tree_.at("cwd").c_str(), owner, static_cast<gid_t>(-1)), 0);
    }
  }
  void TearDown() override {
    // Leave the folder removable.
    ::chmod(tree_.at("cwd").c_str(), 0700);
  }
};

TEST_F(ZarbelTrust, CurrentDirectoryIsSearchedOnlyWhenTrusted) {
  plant();
  std::vector<TrustCase> cases = {
      {"private", 0700, kRunningUser, true},
      {"readable by all", 0755, kRunningUser, true},
      {"world-writable and sticky, like /tmp", 01777, kRunningUser, false},
      {"world-writable", 0777, kRunningUser, false},
      {"group-writable", 0775, kRunningUser, false},
      {"writable by others only", 0757, kRunningUser, false},
  };
  // Only root can give a folder away.
  if (::geteuid() == 0) cases.push_back({"owned by someone else", 0755, kStranger, false});
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    std::filesystem::remove(tree_.at("marks/lha"));
    set_cwd(c.mode, c.owner);
    auto r = zarbel({"C:\\DATA\\"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(kolp_who(), c.trusted ? "cwd\n" : "path\n");
    if (c.trusted) {
      // The planted LHA ran, with the option from the planted PELTIX.INI.
      EXPECT_FALSE(lha_ran());
      EXPECT_EQ(split_lines(tree_.read("marks/lha")),
                (Lines{"a", "-xn", "UPDATE", "@C:\\work\\_LHA_.RES"}));
    } else {
      EXPECT_FALSE(tree_.exists("marks/lha"));
      EXPECT_EQ(lha_args(), (Lines{"a", "-x", "UPDATE", "@C:\\work\\_LHA_.RES"}));
    }
    set_cwd(0700, ::geteuid());
  }
}

TEST_F(ZarbelTrust, WithoutTheCurrentDirectoryTheSearchGoesOnAlongPath) {
  // Nothing on PATH: the planted programs are passed over as if absent.
  plant();
  std::filesystem::remove(tree_.at("fake/KOLP.EXE"));
  set_cwd(0777, kRunningUser);
  auto r = zarbel({"C:\\DATA\\"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(cp("起動イメージ(kolp)が存在しません。")), std::string::npos) << r.err;
  EXPECT_FALSE(lister_ran());
}

}  // namespace
}  // namespace zarbel_e2e
