// What "a" records of each input: the exact host path when the stored name
// does not convert back to it, and the Unix mode of files and folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archiver/add/input_store.h"
#include "lzh/archive_reader.h"
#include "tests/e2e/lha_test_peers.h"
#include "platform/host_posix.h"

namespace {

std::vector<MemberHeader> headers(const std::string& archive) {
  std::vector<MemberHeader> v;
  std::unique_ptr<ArchiveReader> r = ArchiveReader::open(posix_host(), archive);
  EXPECT_TRUE(r);
  MemberHeader h;
  std::string why;
  while (r && r->next(&h, &why) == HeaderStatus::kOk) v.push_back(h);
  return v;
}

// Each of `named` appears in `err`, in that order.
void expect_named_in_order(const std::string& err, const std::vector<std::string>& named) {
  size_t at = 0;
  for (const std::string& n : named) {
    size_t found = err.find(n, at);
    ASSERT_NE(found, std::string::npos) << n << " after " << at << " in\n" << err.substr(at, 400);
    at = found + n.size();
  }
}

TEST(AddRecordsTest, MemberInfoCarriesTheExactHostPathOnlyWhenNeeded) {
  struct Row {
    const char* dos;
    const char* host;
    bool dirs;
    const char* want_host_path;
  } rows[] = {
      {"C:\\tree\\A.TXT", "/srv/tree/A.TXT", true, ""},
      {"C:\\tree\\a.txt", "/srv/tree/A.TXT", true, "tree/A.TXT"},
      {"C:\\TREE\\A.TXT", "/srv/tree/A.TXT", true, "tree/A.TXT"},
      {"C:\\TREE\\A.TXT", "/srv/tree/A.TXT", false, ""},
      {"C:\\tree\\\x95\x5c.TXT", "/srv/tree/\xe8\xa1\xa8.TXT", true, ""},   // cp932 that converts back
      {"C:\\tree\\caf\xc3\xa9\xf0\x9f\x98\x80", "/srv/tree/caf\xc3\xa9\xf0\x9f\x98\x80", true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dos);
    MemberInfo mi = member_info_for(row.dos, row.host, row.dirs, 1700000000, S_IFREG | 0444);
    EXPECT_EQ(mi.host_path, row.want_host_path);
    EXPECT_TRUE(mi.has_unix_mode);
    EXPECT_EQ(mi.unix_mode, static_cast<uint32_t>(S_IFREG | 0444));
    EXPECT_EQ(mi.mtime, 1700000000);
    EXPECT_EQ(mi.attr & kAttrReadOnly, kAttrReadOnly);
  }
}

TEST(AddRecordsTest, ModesAndExactHostPaths) {
  testutil::TempTree t;
  t.write("w/Dir/Mixed.Txt", "mixed case on the host\n");
  t.write("w/Dir/PLAIN.TXT", "plain\n");
  ::chmod(t.at("w/Dir/Mixed.Txt").c_str(), 0640);
  ::chmod(t.at("w/Dir/PLAIN.TXT").c_str(), 0604);
  ::chmod(t.at("w/Dir").c_str(), 0751);
  // Typed in another case: the stored name keeps what was typed, and the
  // host's own spelling travels beside it. The folder on the first file's
  // path comes first, as a folder member; naming it again adds nothing.
  testutil::ProgramResult r =
      lha_test::run_lha({"a", "-x", "M", "dir\\MIXED.TXT", "Dir\\PLAIN.TXT", "Dir"}, t.at("w"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<MemberHeader> h = headers(t.at("w/M.LZH"));
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].method, "-lhd-");
  EXPECT_EQ(h[0].path, "dir\\");
  EXPECT_EQ(h[0].host_path, "Dir");
  EXPECT_TRUE(h[0].has_unix_mode);
  EXPECT_EQ(h[0].unix_mode, static_cast<uint32_t>(S_IFDIR | 0751));
  EXPECT_EQ(h[1].path, "dir\\MIXED.TXT");
  EXPECT_EQ(h[1].host_path, "Dir/Mixed.Txt");
  EXPECT_TRUE(h[1].has_unix_mode);
  EXPECT_EQ(h[1].unix_mode, static_cast<uint32_t>(S_IFREG | 0640));
  EXPECT_EQ(h[2].path, "Dir\\PLAIN.TXT");
  EXPECT_EQ(h[2].host_path, "");
  EXPECT_EQ(h[2].unix_mode, static_cast<uint32_t>(S_IFREG | 0604));
}

// Host names typed as they are (a shell's glob) are stored under the DOS
// forms the lister would give them: no raw host bytes in the names, so
// every reader walks the whole archive; the exact names travel beside.
TEST(AddRecordsTest, HostBytesTypedAsTheyAreTakeTheirStandIns) {
  testutil::TempTree t;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"caf\xe9.txt", "caf{E9}.txt"},
      {"a:b", "a{3A}b"},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "\x93\xfa\x96\x7b.txt"},  // typed in UTF-8
      {"emoji\xf0\x9f\x98\x80", "emoji{U1F600}"},
  };
  std::vector<std::string> args = {"a", "-x", "G"};
  for (const auto& f : files) {
    t.write("w/SRC/" + f.first, f.first);
    args.push_back("SRC/" + f.first);
  }
  testutil::ProgramResult r = lha_test::run_lha(args, t.at("w"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<MemberHeader> h = headers(t.at("w/G.LZH"));
  // The folder on their path first.
  ASSERT_EQ(h.size(), files.size() + 1);
  EXPECT_EQ(h[0].path, "SRC\\");
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(h[i + 1].path, "SRC\\" + files[i].second) << i;
    const bool exact = files[i].first != "\xe6\x97\xa5\xe6\x9c\xac.txt";
    EXPECT_EQ(h[i + 1].host_path, exact ? "SRC/" + files[i].first : "") << i;
  }
  if (lha_test::have_peer(lha_test::Peer::kBsdtar)) {
    testutil::ProgramResult b =
        testutil::run_program({"bsdtar", "--options", "hdrcharset=CP932", "-tf", t.at("w/G.LZH")});
    EXPECT_EQ(b.exit_code, 0) << b.err;
  }
}

// Recursing, a pipe neither hangs the run nor is read: it is a FIFO
// member; a linked folder is a link member, never entered.
TEST(AddRecordsTest, RecursionStoresPipesAndLinkedFoldersAsWhatTheyAre) {
  testutil::TempTree t;
  t.write("w/tree/A.TXT", "alpha\n");
  t.write("w/outside/S.TXT", "outside\n");
  ASSERT_EQ(::mkfifo(t.at("w/tree/PIPE").c_str(), 0640), 0);
  std::filesystem::create_directory_symlink(t.at("w/outside"), t.at("w/tree/OUT"));
  testutil::ProgramResult r = lha_test::run_lha({"a", "-xr", "R", "tree"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> names;
  for (const MemberHeader& h : headers(t.at("w/R.LZH"))) {
    names.push_back(h.path);
    if (h.path == "tree\\PIPE") {
      EXPECT_EQ(h.method, "-lh0-");
      EXPECT_EQ(h.original_size, 0u);
      EXPECT_EQ(h.unix_mode, 0010640u);
    }
    if (h.path.rfind("tree\\OUT", 0) == 0) {
      EXPECT_TRUE(is_symlink_member(h)) << h.path;
      MemberHeader entry;
      std::string target;
      ASSERT_TRUE(split_link_member(h, &entry, &target));
      EXPECT_EQ(entry.path, "tree\\OUT");
      EXPECT_EQ(target, t.at("w/outside"));
    }
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "tree\\");
  EXPECT_EQ(names[1], "tree\\A.TXT");
  EXPECT_EQ(names[2].rfind("tree\\OUT|", 0), 0u) << names[2];
  EXPECT_EQ(names[3], "tree\\PIPE");
}

// A long list is looked at on several threads; what the run says and makes
// must not show it. Every kind of input that is named or passed over sits
// between files, over many batches of lines, and the run at 1 thread (one
// look at a time) is the yardstick for the runs at more.
TEST(AddListedTest, ManyThreadsNameTheInputsLeftOutInListOrder) {
  testutil::TempTree t;
  std::string list;
  std::vector<std::string> named;   // in list order: each left out or warned of
  const char* folders[] = {"d0", "d1", "d2", "d3"};
  for (int i = 0; i < 2400; ++i) {
    const std::string folder = folders[i / 600];
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    const std::string line = folder + "\\" + name;
    if (i % 97 == 13) {
      list += line + "\r\n";   // never made: missing
      named.push_back(line + ": no such file");
      continue;
    }
    t.write("w/" + folder + "/" + name, std::string(static_cast<size_t>(i % 7) * 50, 'a' + i % 26));
    list += line + "\n";
    if (i % 401 == 7) list += folder + "\\" + std::string(name).substr(0, 5) + ".TXT\n";   // the same file again
    if (i % 503 == 11) {
      list += "C:\\dev\\null\n";
      named.push_back("C:\\dev\\null: not a regular file");
    }
    if (i == 900) {
      list += std::string("bad") + '\0' + "line\n";
      named.push_back("a line of the response file holds a NUL byte");
      list += std::string(70000, 'x') + "\n";
      named.push_back("cannot be stored (path too long)");
    }
  }
  t.write("w/d2/dup.txt", "one\n");
  t.write("w/d3/dup.txt", "two\n");
  list += "d2\\dup.txt\nd3\\dup.txt\nM.LZH\n";
  named.push_back("d3\\dup.txt: stored name dup.txt is already taken");
  named.push_back("");   // M.LZH, said of below
  ::mkfifo(t.at("w/d1/pipe").c_str(), 0644);
  list += "d1\\pipe\n";
  t.write("w/list.res", list);

  // A new archive (written while the list is read), then an update of it
  // (the list read whole first), where the archive itself is in the list.
  std::string first_err[2], first_archive[2];
  for (const char* threads : {"1", "3", "8"}) {
    SCOPED_TRACE(threads);
    std::filesystem::remove(t.at("w/M.LZH"));
    for (int update = 0; update < 2; ++update) {
      SCOPED_TRACE(update);
      named.back() = update ? "M.LZH: the archive itself is not added" : "M.LZH: no such file";
      testutil::ProgramResult r =
          lha_test::run_lha({"a", "-n", "M", "@list.res"}, t.at("w"), {{"LHA_THREADS", threads}});
      EXPECT_EQ(r.exit_code, 1) << r.err;
      std::string err = lha_test::without_summary(r.err);
      expect_named_in_order(err, named);
      if (HasFatalFailure()) return;
      std::string archive = t.read("w/M.LZH");
      if (first_err[update].empty()) {
        first_err[update] = err;
        first_archive[update] = archive;
        continue;
      }
      EXPECT_EQ(err, first_err[update]);
      EXPECT_TRUE(archive == first_archive[update]);
    }
  }
}

// The first paths of a list are placed and read in small groups, so that
// the workers start early: inputs left out on either side of where those
// groups end are still named in list order, and the archive is the same,
// at every thread count.
TEST(AddListedTest, InputsLeftOutAtTheStartOfALongListAreNamedInOrder) {
  testutil::TempTree t;
  std::string list;
  std::vector<std::string> named;
  const std::set<int> missing = {0, 1, 15, 16, 17, 47, 48, 111, 112, 239, 240, 495, 496, 751, 752};
  for (int i = 0; i < 800; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    list += std::string(name) + "\r\n";
    if (missing.count(i)) {
      named.push_back(std::string(name) + ": no such file");
    } else {
      t.write(std::string("w/") + name, std::string(static_cast<size_t>(i % 5) * 300, 'a' + i % 26));
    }
  }
  t.write("w/list.res", list);
  std::string first_err, first_archive;
  for (const char* threads : {"1", "2", "8"}) {
    SCOPED_TRACE(threads);
    std::filesystem::remove(t.at("w/M.LZH"));
    testutil::ProgramResult r = lha_test::run_lha({"a", "-n", "M", "@list.res"}, t.at("w"), {{"LHA_THREADS", threads}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::string err = lha_test::without_summary(r.err);
    expect_named_in_order(err, named);
    if (HasFatalFailure()) return;
    std::string archive = t.read("w/M.LZH");
    if (first_archive.empty()) {
      first_err = err;
      first_archive = archive;
      continue;
    }
    EXPECT_EQ(err, first_err);
    EXPECT_TRUE(archive == first_archive);
  }
}

// A response file that cannot be opened is named after everything the
// lists before it named.
TEST(AddListedTest, AMissingResponseFileIsNamedAfterTheLinesBeforeIt) {
  testutil::TempTree t;
  std::string list;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    if (i != 999) t.write("w/" + name, "x\n");
    list += name + "\n";
  }
  t.write("w/one.res", list);
  testutil::ProgramResult r =
      lha_test::run_lha({"a", "-n", "M", "@one.res", "@none.res"}, t.at("w"), {{"LHA_THREADS", "4"}});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  size_t missing = r.err.find("f999.txt: no such file");
  size_t no_list = r.err.find("cannot open the response file none.res");
  ASSERT_NE(missing, std::string::npos) << r.err;
  ASSERT_NE(no_list, std::string::npos) << r.err;
  EXPECT_LT(missing, no_list) << r.err;
}

}  // namespace
