// "a" on an existing archive, failures while adding, and what the exit code
// and messages say.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lzh/archive_reader.h"
#include "tests/e2e/lha_test_peers.h"
#include "platform/host_posix.h"

namespace {

// Stored path -> the member's raw bytes (header and data).
std::map<std::string, std::string> raw_members(const std::string& archive) {
  std::map<std::string, std::string> out;
  std::unique_ptr<ArchiveReader> r = ArchiveReader::open(posix_host(), archive);
  EXPECT_TRUE(r);
  if (!r) return out;
  std::string all = testutil::read_file(archive);
  for (;;) {
    MemberHeader h;
    std::string why;
    HeaderStatus st = r->next(&h, &why);
    if (st != HeaderStatus::kOk) {
      EXPECT_EQ(st, HeaderStatus::kEnd) << why;
      break;
    }
    out[h.path] = all.substr(r->member_start(), r->data_end() - r->member_start());
  }
  return out;
}

std::vector<std::string> member_order(const std::string& archive) {
  std::vector<std::string> v;
  std::unique_ptr<ArchiveReader> r = ArchiveReader::open(posix_host(), archive);
  MemberHeader h;
  std::string why;
  while (r && r->next(&h, &why) == HeaderStatus::kOk) v.push_back(h.path);
  return v;
}

std::string text(size_t n, char seed) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += std::string("line ") + seed + std::to_string(i * 7 % 1000) + "\n";
  s.resize(n);
  return s;
}

TEST(UpdateTest, ReplacesByNameAndKeepsTheOthersByteForByte) {
  testutil::TempTree t;
  t.write("w/A.TXT", text(20000, 'a'));
  t.write("w/sub/B.TXT", text(30000, 'b'));
  t.write("w/C.BIN", std::string(5000, 'c'));
  t.write("w/L.RES", "A.TXT\nsub\\B.TXT\nC.BIN\n");
  ASSERT_EQ(lha_test::run_lha({"a", "-x", "U", "@L.RES"}, t.at("w")).exit_code, 0);
  std::map<std::string, std::string> before = raw_members(t.at("w/U.LZH"));
  ASSERT_EQ(before.size(), 4u);  // sub\ too, as a folder member

  // The same name in another case replaces the member, in its place.
  chmod(t.at("w/U.LZH").c_str(), 0640);
  t.write("w/sub/B.TXT", text(25000, 'B'));
  t.write("w/N.TXT", "new\n");
  testutil::ProgramResult r = lha_test::run_lha({"a", "-x", "U", "SUB\\b.txt", "N.TXT"}, t.at("w"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, std::string> after = raw_members(t.at("w/U.LZH"));
  EXPECT_EQ(member_order(t.at("w/U.LZH")), (std::vector<std::string>{"A.TXT", "SUB\\", "SUB\\b.txt", "C.BIN", "N.TXT"}));
  EXPECT_EQ(after["A.TXT"], before["A.TXT"]);
  struct stat st;
  ASSERT_EQ(stat(t.at("w/U.LZH").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the permissions set below before the update
  EXPECT_EQ(after["C.BIN"], before["C.BIN"]);

  for (lha_test::Peer p : {lha_test::Peer::kLhasa, lha_test::Peer::kSevenZip, lha_test::Peer::kBsdtar}) {
    if (!lha_test::have_peer(p)) continue;
    SCOPED_TRACE(lha_test::peer_name(p));
    std::string dest = t.at(std::string("x-") + lha_test::peer_name(p));
    lha_test::peer_extract(p, t.at("w/U.LZH"), dest);
    std::map<std::string, std::string> got = lha_test::lower_names(lha_test::files_only(lha_test::read_tree(dest)));
    std::map<std::string, std::string> want = {{"a.txt", text(20000, 'a')},
                                               {"sub/b.txt", text(25000, 'B')},
                                               {"c.bin", std::string(5000, 'c')},
                                               {"n.txt", "new\n"}};
    EXPECT_TRUE(got == want) << lha_test::describe(got);
  }
}

// Everything that can be taken is taken: every file that cannot be is
// named and left out, an old member of its name stays as it was, and the
// exit code says the run was not complete.
TEST(UpdateTest, MissingFilesAreNamedAndTheRestIsArchived) {
  testutil::TempTree t;
  t.write("w/OLD.TXT", "old version\n");
  ASSERT_EQ(lha_test::run_lha({"a", "U", "OLD.TXT"}, t.at("w")).exit_code, 0);
  std::map<std::string, std::string> before = raw_members(t.at("w/U.LZH"));
  t.write("w/GOOD.TXT", "good\n");
  t.write("w/L.RES", "GOOD.TXT\nNOPE.TXT\nMISSING\\DIR\\X.TXT\n");
  std::remove(t.at("w/OLD.TXT").c_str());
  t.write("w/L2.RES", "OLD.TXT\n");
  testutil::ProgramResult r = lha_test::run_lha({"a", "U", "@L.RES", "@L2.RES"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("NOPE.TXT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("MISSING\\DIR\\X.TXT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("OLD.TXT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("3 file(s)"), std::string::npos) << r.err;
  EXPECT_EQ(member_order(t.at("w/U.LZH")), (std::vector<std::string>{"OLD.TXT", "GOOD.TXT"}));
  EXPECT_EQ(raw_members(t.at("w/U.LZH"))["OLD.TXT"], before["OLD.TXT"]);
  EXPECT_EQ(lha_test::run_lha({"t", "U"}, t.at("w")).exit_code, 0);
  // A new archive gets what could be taken.
  r = lha_test::run_lha({"a", "NEW", "GOOD.TXT", "NOPE.TXT"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(member_order(t.at("w/NEW.LZH")), (std::vector<std::string>{"GOOD.TXT"}));
  // Nothing at all to take: no archive is made, and an old one is not touched.
  const std::string now = t.read("w/U.LZH");
  r = lha_test::run_lha({"a", "NONE", "NOPE.TXT"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(t.exists("w/NONE.LZH"));
  r = lha_test::run_lha({"a", "U", "NOPE.TXT"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(t.read("w/U.LZH"), now);
}

TEST(UpdateTest, FailedRunsLeaveTheArchiveAsItWas) {
  testutil::TempTree t;
  t.write("w/A.TXT", text(10000, 'a'));
  ASSERT_EQ(lha_test::run_lha({"a", "U", "A.TXT"}, t.at("w")).exit_code, 0);
  const std::string original = testutil::read_file(t.at("w/U.LZH"));
  t.write("w/A.TXT", "changed\n");
  struct Row {
    std::vector<std::string> args;
    int exit_code;
  } rows[] = {
      {{"a", "U", "@NO_SUCH.RES"}, 2},
      {{"a", "-k", "U", "A.TXT"}, 2},
      {{"a", "U", "NOPE.TXT"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[1] + " " + row.args[2]);
    testutil::ProgramResult r = lha_test::run_lha(row.args, t.at("w"));
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(testutil::read_file(t.at("w/U.LZH")), original);
  }
  // A broken archive is not updated.
  std::string cut = original.substr(0, original.size() / 2);
  testutil::write_file(t.at("w/BROKEN.LZH"), cut);
  testutil::ProgramResult r = lha_test::run_lha({"a", "BROKEN", "A.TXT"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("broken"), std::string::npos) << r.err;
  EXPECT_EQ(testutil::read_file(t.at("w/BROKEN.LZH")), cut);
  // No temporary file is left beside them.
  size_t files = 0;
  for (const auto& kv : lha_test::read_tree(t.at("w"))) files += kv.first.find(".tmp") != std::string::npos;
  EXPECT_EQ(files, 0u);
}

// The lister found nothing: an empty response file is no error, and no
// empty archive (which other readers reject) is written.
TEST(UpdateTest, EmptyResponseFileWritesNothing) {
  testutil::TempTree t;
  t.write("w/EMPTY.RES", "");
  testutil::ProgramResult r = lha_test::run_lha({"a", "-x", "UPDATE", "@EMPTY.RES"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("nothing to add"), std::string::npos);
  EXPECT_FALSE(t.exists("w/UPDATE.LZH"));
}

// A run killed half-way leaves the old archive and nothing else.
TEST(UpdateTest, AKilledRunLeavesTheArchiveAsItWas) {
  testutil::TempTree t;
  t.write("w/A.TXT", "first\n");
  ASSERT_EQ(lha_test::run_lha({"a", "U", "A.TXT"}, t.at("w")).exit_code, 0);
  const std::string original = t.read("w/U.LZH");
  std::mt19937 rng(3);
  std::string big(8 << 20, '\0');
  for (char& c : big) c = "abcdefghijklmnopqrstuvwxyz \n"[rng() % 28];
  for (int i = 0; i < 12; ++i) t.write("w/BIG" + std::to_string(i) + ".TXT", big + std::to_string(i));
  std::vector<std::string> argv{testutil::bin_path("LHA.EXE"), "a", "-o7", "U"};
  for (int i = 0; i < 12; ++i) argv.push_back("BIG" + std::to_string(i) + ".TXT");
  testutil::ProgramOptions o;
  o.cwd = t.at("w");
  o.env["LHA_THREADS"] = "1";
  o.timeout_seconds = 1;
  testutil::ProgramResult r = testutil::run_program(argv, o);
  if (r.signal == 0) GTEST_SKIP() << "finished before it could be killed";
  EXPECT_EQ(t.read("w/U.LZH"), original);
  // Nothing is left beside it.
  size_t others = 0;
  for (const auto& kv : lha_test::read_tree(t.at("w"))) {
    bool expected = kv.first.rfind("BIG", 0) == 0 || kv.first == "A.TXT" || kv.first == "U.LZH";
    EXPECT_TRUE(expected) << kv.first;
    others += !expected;
  }
  EXPECT_EQ(others, 0u);
  testutil::ProgramResult again = lha_test::run_lha({"a", "U", "BIG0.TXT"}, t.at("w"));
  EXPECT_EQ(again.exit_code, 0) << again.err;
}

TEST(UpdateTest, OutputDoesNotDependOnTheThreadCount) {
  testutil::TempTree t;
  std::string list;
  for (int i = 0; i < 40; ++i) {
    std::string name = "F" + std::to_string(i) + ".TXT";
    t.write("w/" + name, text(1000 + i * 3000, static_cast<char>('a' + i % 26)));
    list += name + "\n";
  }
  t.write("w/BIG.TXT", text(3 << 20, 'z'));  // spills past the in-memory bound
  list += "BIG.TXT\n";
  // Coded in chunks on as many threads as it gets: several chunk joints.
  std::string lines;
  for (unsigned i = 0; lines.size() < (5u << 20) + 12345; ++i)
    lines += "record " + std::to_string(i * 2654435761u % 100003) + " of " + std::to_string(i % 977) + "\n";
  t.write("w/CHUNKED.TXT", lines);
  list += "CHUNKED.TXT\n";
  t.write("w/L.RES", list);
  // "" leaves the count to the CPUs this process may use.
  for (const char* threads : {"1", "2", "7", "8", ""}) {
    std::string name = std::string("T") + (*threads ? threads : "ALL");
    std::map<std::string, std::optional<std::string>> env;
    env["LHA_THREADS"] = *threads ? std::optional<std::string>(threads) : std::nullopt;
    testutil::ProgramResult r = lha_test::run_lha({"a", "-o7", name, "@L.RES"}, t.at("w"), env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    if (name != "T1") {
      EXPECT_EQ(testutil::read_file(t.at("w/T1.LZH")), testutil::read_file(t.at("w/" + name + ".LZH"))) << name;
    }
  }
  EXPECT_EQ(lha_test::run_lha({"t", "T8"}, t.at("w")).exit_code, 0);
}

// An update (old members kept, some replaced, new ones after them) and a
// walk of folders (-r) are coded on worker threads like a new archive from
// a list: what they make and say is the same at every thread count.
TEST(UpdateTest, UpdatesAndFolderWalksDoNotDependOnTheThreadCount) {
  testutil::TempTree t;
  std::string old_list, new_list;
  for (int i = 0; i < 300; ++i) {
    std::string name = "d" + std::to_string(i % 3) + "\\F" + std::to_string(i) + ".TXT";
    t.write("w/d" + std::to_string(i % 3) + "/F" + std::to_string(i) + ".TXT",
            text(200 + static_cast<size_t>(i) * 97 % 20000, static_cast<char>('a' + i % 26)));
    // The even ones of the old archive are replaced.
    if (i % 2 == 1 || i % 10 == 0) old_list += name + "\n";
    if (i % 2 == 0) new_list += name + "\n";
  }
  t.write("w/d1/BIG.TXT", text(5 << 20, 'z'));   // coded in chunks
  new_list += "d1\\BIG.TXT\nd2\\GONE.TXT\n";
  t.write("w/OLD.RES", old_list);
  t.write("w/NEW.RES", new_list);
  ASSERT_EQ(lha_test::run_lha({"a", "-x", "BASE", "@OLD.RES"}, t.at("w"), {{"LHA_THREADS", "1"}}).exit_code, 0);
  const std::string base = t.read("w/BASE.LZH");
  struct Case {
    const char* name;
    std::vector<std::string> args;   // the archive's name goes after the switches
    bool from_base;
    int exit_code;
  };
  const Case cases[] = {
      {"update", {"a", "-x"}, true, 1},   // GONE.TXT is named and left out
      {"walk", {"a", "-rx"}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string first_archive, first_err;
    for (const char* threads : {"1", "2", "8"}) {
      SCOPED_TRACE(threads);
      // One name, as the messages name the archive.
      const std::string arc = "T";
      std::filesystem::remove(t.at("w/" + arc + ".LZH"));
      if (c.from_base) t.write("w/" + arc + ".LZH", base);
      std::vector<std::string> args = c.args;
      args.push_back(arc);
      if (c.from_base) {
        args.push_back("@NEW.RES");
      } else {
        for (const char* d : {"d0", "d1", "d2"}) args.push_back(d);
      }
      testutil::ProgramResult r = lha_test::run_lha(args, t.at("w"), {{"LHA_THREADS", threads}});
      EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
      const std::string archive = t.read("w/" + arc + ".LZH");
      const std::string err = lha_test::without_summary(r.err);
      if (first_archive.empty()) {
        first_archive = archive;
        first_err = err;
        if (c.from_base) {
          // Every old member is still there, in its place, before the new ones.
          std::vector<std::string> order = member_order(t.at("w/" + arc + ".LZH"));
          ASSERT_GT(order.size(), 200u);
          EXPECT_EQ(order.front(), "d0\\");
          EXPECT_EQ(order.back(), "d1\\BIG.TXT");
        }
        continue;
      }
      EXPECT_TRUE(archive == first_archive);
      EXPECT_EQ(err, first_err);
    }
    EXPECT_EQ(lha_test::run_lha({"t", "T"}, t.at("w")).exit_code, 0);
  }
}

TEST(UpdateTest, NamesOnlyCollisionsAndDirectories) {
  testutil::TempTree t;
  t.write("w/a/SAME.TXT", "one\n");
  t.write("w/b/SAME.TXT", "two\n");
  testutil::ProgramResult r = lha_test::run_lha({"a", "U", "a\\SAME.TXT", "b\\SAME.TXT"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("b\\SAME.TXT"), std::string::npos) << r.err;
  // The first one is taken, the other named and left out.
  EXPECT_EQ(member_order(t.at("w/U.LZH")), (std::vector<std::string>{"SAME.TXT"}));
  // The same file twice is no collision.
  r = lha_test::run_lha({"a", "-x", "TWICE", "a\\SAME.TXT", "A\\same.txt", "a/SAME.TXT"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(member_order(t.at("w/TWICE.LZH")), (std::vector<std::string>{"a\\", "a\\SAME.TXT"}));

  // A directory needs -x (an entry) or -r (its contents).
  r = lha_test::run_lha({"a", "D", "a"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("a: a directory"), std::string::npos) << r.err;
  t.write("w/a/deep/er/X.TXT", "x\n");
  r = lha_test::run_lha({"a", "-xr2", "R", "a"}, t.at("w"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(member_order(t.at("w/R.LZH")),
            (std::vector<std::string>{"a\\", "a\\SAME.TXT", "a\\deep\\", "a\\deep\\er\\", "a\\deep\\er\\X.TXT"}));
}

// Host names that differ only in case are two files: both are kept, and an
// update replaces the member of exactly that name.
TEST(UpdateTest, NamesDifferingInCaseAreBothKept) {
  testutil::TempTree t;
  t.write("w/index.html", "lower\n");
  t.write("w/INDEX.HTML", "upper\n");
  ASSERT_EQ(lha_test::run_lha({"a", "U", "index.html", "INDEX.HTML"}, t.at("w")).exit_code, 0);
  t.write("w/INDEX.HTML", "upper 2\n");
  testutil::ProgramResult r = lha_test::run_lha({"a", "U", "INDEX.HTML"}, t.at("w"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(member_order(t.at("w/U.LZH")), (std::vector<std::string>{"index.html", "INDEX.HTML"}));
  t.mkdir("x");
  ASSERT_EQ(lha_test::run_lha({"x", "..\\w\\U"}, t.at("x")).exit_code, 0);
  EXPECT_EQ(lha_test::read_tree(t.at("x")),
            (std::map<std::string, std::string>{{"INDEX.HTML", "upper 2\n"}, {"index.html", "lower\n"}}));
}

TEST(UpdateTest, AbsoluteDosPathsDropTheDrive) {
  testutil::TempTree t;
  t.write("w/A.TXT", "abs\n");
  std::string dos = "C:" + t.at("w/A.TXT");
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  testutil::ProgramResult r = lha_test::run_lha({"a", "-x", "U", dos}, t.at("w"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The folders on its path come first, each a folder member.
  std::vector<std::string> want;
  for (size_t at = dos.find('\\', 3); at != std::string::npos; at = dos.find('\\', at + 1)) {
    want.push_back(dos.substr(3, at - 3 + 1));
  }
  want.push_back(dos.substr(3));
  EXPECT_EQ(member_order(t.at("w/U.LZH")), want);
  // Not a terminal: no progress lines.
  EXPECT_TRUE(r.out.empty()) << r.out;
}

// On a terminal (run under script(1)'s pseudo-terminal): one line per
// member with its name, sizes and ratio; -n turns it off.
TEST(ProgressTest, OneLinePerMemberOnATerminal) {
  if (!testutil::have_command("script")) GTEST_SKIP() << "script(1) not installed";
  testutil::TempTree t;
  t.write("w/A.TXT", text(50000, 'a'));
  t.write("w/B.TXT", "b\n");
  std::string lha = testutil::bin_path("LHA.EXE");
  auto under_pty = [&](const std::string& cmd) {
    return lha_test::run_in({"script", "-qec", cmd, "/dev/null"}, t.at("w")).out;
  };
  std::string out = under_pty(lha + " a P A.TXT B.TXT");
  EXPECT_NE(out.find("50000"), std::string::npos) << out;
  EXPECT_NE(out.find("% -lh5- A.TXT"), std::string::npos) << out;
  EXPECT_NE(out.find("100.0% -lh0- B.TXT"), std::string::npos) << out;
  // -n: the closing summary line only.
  std::string quiet = under_pty(lha + " a -n Q A.TXT B.TXT");
  EXPECT_EQ(quiet.rfind("LHA: 2 files, 50.0 kB read, ", 0), 0u) << quiet;
  EXPECT_EQ(quiet.find('\n'), quiet.size() - 1) << quiet;
  EXPECT_EQ(quiet.find("\x1b[K"), std::string::npos) << quiet;
}

TEST(ExtractTest, TimesFlatNamesAndSelection) {
  testutil::TempTree t;
  t.write("w/d/A.TXT", "a\n");
  t.write("w/d/B.DAT", "b\n");
  t.set_mtime("w/d/A.TXT", testutil::local_time(2001, 2, 3, 4, 5, 6));
  ASSERT_EQ(lha_test::run_lha({"a", "-x", "U", "d\\A.TXT", "d\\B.DAT"}, t.at("w")).exit_code, 0);
  t.mkdir("x");
  testutil::ProgramResult r = lha_test::run_lha({"x", "..\\w\\U", "*.TXT"}, t.at("x"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lha_test::read_tree(t.at("x")), (std::map<std::string, std::string>{{"d/", ""}, {"d/A.TXT", "a\n"}}));
  struct stat st;
  ASSERT_EQ(stat(t.at("x/d/A.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, testutil::local_time(2001, 2, 3, 4, 5, 6));

  r = lha_test::run_lha({"e", "w\\U", "flat\\"}, t.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lha_test::read_tree(t.at("flat")),
            (std::map<std::string, std::string>{{"A.TXT", "a\n"}, {"B.DAT", "b\n"}}));

  r = lha_test::run_lha({"l", "w\\U", "NONE.*"}, t.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("NONE.*"), std::string::npos);
  r = lha_test::run_lha({"l", "w\\NOTTHERE"}, t.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("NOTTHERE.LZH"), std::string::npos);
}

}  // namespace
