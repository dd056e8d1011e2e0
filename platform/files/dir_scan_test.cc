/*
 * Checks directory reading and metadata lookups on small real trees, with links that are relative
 * names in the same folder. Each test opens a ScanDir by path, then lists it, asks for metadata by
 * entry name, or opens a subfolder from it. The difference between following a link and looking at
 * the link itself is tested for lookups as well as for opening.
 */
#include "platform/files/dir_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/testutil/temp_tree.h"
#include "platform/host_posix.h"

namespace {

using testutil::TempTree;

// Copies the names into a map, since they point into a listing that ends with this function. The
// map also frees the tests from the host's order.
std::map<std::string, EntryType> read_names(ScanDir& d) {
  DirListing listing;
  EXPECT_TRUE(d.read_all(&listing));
  std::map<std::string, EntryType> out;
  for (const ScanEntry& e : listing.entries) out[listing.name(e)] = e.type;
  return out;
}

TEST(DirScan, ReadsEveryEntryWithTypesAndNoDots) {
  TempTree t;
  t.write("a.txt", "abc");
  t.mkdir("sub");
  ASSERT_EQ(::symlink("a.txt", t.at("link").c_str()), 0);
  ScanDir d(posix_host());
  ASSERT_TRUE(d.open(t.path()));
  auto names = read_names(d);
  ASSERT_EQ(names.size(), 3u);
  // d_type may legitimately be unknown on some file systems.
  for (auto& [n, type] : names) {
    if (type == EntryType::kUnknown) continue;
    const EntryType want = n == "a.txt" ? EntryType::kFile : n == "sub" ? EntryType::kDir : EntryType::kLink;
    EXPECT_EQ(type, want) << n;
  }
}

TEST(DirScan, LargeDirectoryNeedsSeveralBuffers) {
  TempTree t;
  const int kCount = 3000;  // well over one 64 KiB getdents buffer with long names
  std::string pad(40, 'x');
  // Names of 41 to 44 characters make records of 64 bytes: 19 before the name, the name, its NUL,
  // rounded up to 8. So 3000 of them take 192000 bytes, about three buffers of 65536.
  for (int i = 0; i < kCount; ++i) t.write(pad + std::to_string(i), "");
  ScanDir d(posix_host());
  ASSERT_TRUE(d.open(t.path()));
  EXPECT_EQ(read_names(d).size(), static_cast<size_t>(kCount));
}

TEST(DirScan, StatRelativeToDirectoryAndFollowingLinks) {
  TempTree t;
  t.write("f", "12345");
  t.set_mtime("f", 1000000000);
  ASSERT_EQ(::symlink("f", t.at("l").c_str()), 0);
  ScanDir d(posix_host());
  ASSERT_TRUE(d.open(t.path()));
  EntryStat st;
  ASSERT_TRUE(d.stat_entry("f", false, &st));
  EXPECT_EQ(st.type, EntryType::kFile);
  EXPECT_EQ(st.size, 5);
  EXPECT_EQ(st.mtime, 1000000000);
  ASSERT_TRUE(d.stat_entry("l", false, &st));
  EXPECT_EQ(st.type, EntryType::kLink);
  ASSERT_TRUE(d.stat_entry("l", true, &st));
  EXPECT_EQ(st.type, EntryType::kFile);
  // The link's own size would be 1, the length of "f"; 5 is the target's.
  EXPECT_EQ(st.size, 5);
  EXPECT_FALSE(d.stat_entry("missing", false, &st));
  EXPECT_TRUE(d.error_is_missing());
}

TEST(DirScan, StatEntriesInOneBatch) {
  TempTree t;
  t.write("a", "1");
  t.write("b", "22");
  ASSERT_EQ(::symlink("a", t.at("l").c_str()), 0);
  ScanDir d(posix_host());
  ASSERT_TRUE(d.open(t.path()));
  // The missing name stands in the middle, so the entries after it show that one failure does not
  // end the batch.
  const char* names[] = {"a", "gone", "b", "l"};
  EntryStat st[4];
  uint8_t ok[4];
  d.stat_entries(names, 4, st, ok);
  EXPECT_TRUE(ok[0] && ok[2] && ok[3]);
  EXPECT_FALSE(ok[1]);
  EXPECT_EQ(st[0].size, 1);
  EXPECT_EQ(st[2].size, 2);
  EXPECT_EQ(st[3].type, EntryType::kLink);  // not followed
}

TEST(DirScan, OpenAtNeverFollowsALinkToADirectory) {
  TempTree t;
  t.mkdir("real/inner");
  ASSERT_EQ(::symlink("real", t.at("alias").c_str()), 0);
  ScanDir root(posix_host()), sub(posix_host());
  ASSERT_TRUE(root.open(t.path()));
  EXPECT_TRUE(sub.open_at(root, "real"));
  EXPECT_EQ(read_names(sub).count("inner"), 1u);
  // The failed call has already closed "real", so sub holds no directory until the next open.
  EXPECT_FALSE(sub.open_at(root, "alias"));
  EXPECT_FALSE(sub.error_text().empty());
  // By host path the caller named it, so it is followed.
  EXPECT_TRUE(sub.open(t.at("alias")));
}

TEST(DirScan, OpenFailsOnFilesAndMissingPaths) {
  TempTree t;
  t.write("f", "");
  ScanDir d(posix_host());
  EXPECT_FALSE(d.open(t.at("f")));
  EXPECT_FALSE(d.open(t.at("nope")));
  // Refers to the last open only; the failure on the file was a different error and has been
  // overwritten.
  EXPECT_TRUE(d.error_is_missing());
  EntryStat st;
  EXPECT_FALSE(host_stat(posix_host(), t.at("nope"), true, &st));
  ASSERT_TRUE(host_stat(posix_host(), t.path(), true, &st));
  EXPECT_EQ(st.type, EntryType::kDir);
}

}  // namespace
