/*
 * Tries the folder check with chosen modes, owners and things that are no folder, then the current
 * directory through a drive map. Modes are set with chmod, which unlike mkdir ignores the umask.
 */
#include "platform/files/dir_trust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dosview/drives.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

using testutil::TempTree;

struct TrustCase {
  mode_t mode;
  bool trusted;
};

TEST(DirTrust, OwnerAndWriteBits) {
  TempTree t;
  t.mkdir("d");
  // 0775 fails by the group's write bit and 0757 by the others' bit.
  const TrustCase cases[] = {
      {0700, true}, {0755, true}, {0555, true}, {0750, true},
      {0775, false}, {0757, false}, {0777, false}, {01777, false}, {01755, true},
  };
  for (const TrustCase& c : cases) {
    ASSERT_EQ(chmod(t.at("d").c_str(), c.mode), 0);
    EXPECT_EQ(host_dir_trusted(t.at("d")), c.trusted) << std::oct << c.mode;
  }
  chmod(t.at("d").c_str(), 0700);
}

TEST(DirTrust, SomeoneElsesFolderIsNotTrusted) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  TempTree t;
  t.mkdir("d");
  ASSERT_EQ(chmod(t.at("d").c_str(), 0755), 0);
  // The group stays as it is (-1) and 0755 has no forbidden write bit, so only the owner can
  // decide the result.
  ASSERT_EQ(chown(t.at("d").c_str(), 4242, static_cast<gid_t>(-1)), 0);
  EXPECT_FALSE(host_dir_trusted(t.at("d")));
  // Root's own folders are trusted by everyone: "/" is one.
  EXPECT_TRUE(host_dir_trusted("/"));
}

TEST(DirTrust, NoFolderIsNotTrusted) {
  TempTree t;
  t.write("f", "x");
  EXPECT_FALSE(host_dir_trusted(t.at("f")));
  EXPECT_FALSE(host_dir_trusted(t.at("missing")));
  EXPECT_FALSE(host_dir_trusted(""));
}

TEST(DirTrust, TheCurrentDirectoryOfTheCurrentDrive) {
  TempTree t;
  t.mkdir("open");
  t.mkdir("mine");
  ASSERT_EQ(chmod(t.at("open").c_str(), 01777), 0);
  ASSERT_EQ(chmod(t.at("mine").c_str(), 0700), 0);
  testutil::map_drives("C=" + t.path(), t.at("open"));
  EXPECT_FALSE(current_dir_trusted());
  testutil::map_drives("C=" + t.path(), t.at("mine"));
  EXPECT_TRUE(current_dir_trusted());
  // Points the drive map away from the temporary tree before the test ends.
  testutil::map_drives("C=/", "/");
  chmod(t.at("open").c_str(), 0700);
}

}  // namespace
