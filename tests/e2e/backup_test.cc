// Whole backups with the real programs: a full backup with exclusions, an
// incremental one with /SINCE, read back by the peers and restored by
// LHA.EXE itself.
#include <sys/stat.h>

#include <cctype>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

constexpr size_t kBigSize = 3 * 1024 * 1024 + 12345;

class BackupTest : public E2E {
 protected:
  // The files a backup of C:\tree must hold, keyed below "tree/".
  Files make_tree() {
    Files keep{
        {"docs/README.TXT", "Read me first.\r\n"},
        {"docs/notes.txt", "lower-case name\n"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "\xe6\x97\xa5\xe6\x9c\xac\n"},  // 日本語.txt
        {"\xe8\xb3\x87\xe6\x96\x99/\xe3\x83\xa1\xe3\x83\xa2.txt", "memo\n"},        // 資料/メモ.txt
        {"EMPTY.DAT", ""},
        {"big/BIG.BIN", mixed_content(kBigSize, 7)},
        {"Long name with spaces.text", "a host name no DOS 8.3 name would hold\n"},
        {"a/b/c/d/DEEP.C", "int main(void) { return 0; }\n"},
    };
    for (const auto& [rel, content] : keep) tree_.write("tree/" + rel, content);
    tree_.write("tree/OLD.BAK", "excluded everywhere\n");
    tree_.write("tree/docs/README.BAK", "excluded everywhere\n");
    tree_.write("tree/SKIP/secret.txt", "excluded folder\n");
    tree_.write("tree/SKIP/inner/deeper.txt", "below the excluded folder\n");
    tree_.mkdir("tree/emptydir");
    return keep;
  }

  void expect_ok(const testutil::ProgramResult& r) {
    EXPECT_EQ(0, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8");
    EXPECT_EQ(0, r.signal);
  }
};

TEST_F(BackupTest, FullBackupWithExclusionsReadsBackWithEveryPeer) {
  Files keep = make_tree();
  auto r = zarbel({"/EXCLUDE=(*.BAK,C:\\tree\\SKIP)", "C:\\tree\\...\\", "C:\\out\\FULL.LZH"});
  expect_ok(r);
  ASSERT_TRUE(tree_.exists("out/FULL.LZH"));
  expect_peers_read(at("out/FULL.LZH"), with_prefix(keep, "tree/"), "full");

  // LHA.EXE's own test and listing agree.
  auto t = run("LHA.EXE", {"t", "C:\\out\\FULL.LZH"});
  EXPECT_EQ(0, t.exit_code) << t.out << t.err;
  // The intermediate files are gone from the work directory.
  EXPECT_TRUE(snapshot(at("work")).empty()) << describe(snapshot(at("work")));
}

TEST_F(BackupTest, RestoreWithLhaIntoAFreshFolder) {
  Files keep = make_tree();
  // Old times, with odd seconds (a DOS time could not carry them).
  for (const auto& [rel, content] : keep) tree_.set_mtime("tree/" + rel, years_ago(4) + 7);
  expect_ok(zarbel({"/SINCE=80-01-01", "/EXCLUDE=(*.BAK,C:\\tree\\SKIP)", "C:\\tree\\...\\",
                    "C:\\out\\FULL.LZH"}));
  tree_.mkdir("restore");
  auto x = run("LHA.EXE", {"x", "C:\\out\\FULL.LZH"}, {}, "restore");
  EXPECT_EQ(0, x.exit_code) << x.out << x.err;
  EXPECT_EQ(describe(with_prefix(keep, "tree/")), describe(snapshot(at("restore"))));
  EXPECT_TRUE(snapshot(at("restore")) == with_prefix(keep, "tree/"));
  // Modification times come back too, to the second.
  for (const auto& [rel, content] : keep) {
    struct stat src, got;
    ASSERT_EQ(0, ::stat(at("tree/" + rel).c_str(), &src));
    ASSERT_EQ(0, ::stat(at("restore/tree/" + rel).c_str(), &got)) << rel;
    EXPECT_EQ(src.st_mtime, got.st_mtime) << rel;
  }

  // A second restore over the first replaces what changed since.
  tree_.write("restore/tree/docs/notes.txt", "edited after the restore\n");
  auto again = run("LHA.EXE", {"x", "C:\\out\\FULL.LZH"}, {}, "restore");
  EXPECT_EQ(0, again.exit_code) << again.err;
  EXPECT_EQ(keep["docs/notes.txt"], tree_.read("restore/tree/docs/notes.txt"));

  // "e" drops the folders: every file lands in the one target folder.
  tree_.mkdir("flat");
  auto e = run("LHA.EXE", {"e", "C:\\out\\FULL.LZH", "C:\\flat\\", "DEEP.C"});
  EXPECT_EQ(0, e.exit_code) << e.out << e.err;
  EXPECT_EQ(keep["a/b/c/d/DEEP.C"], tree_.read("flat/DEEP.C"));
}

TEST_F(BackupTest, SinceYesterdayTakesOnlyWhatChanged) {
  Files keep = make_tree();
  // Everything is years old; the first backup reaches back to the earliest
  // DOS date.
  for (const auto& [rel, content] : snapshot(at("tree"))) tree_.set_mtime("tree/" + rel, years_ago(3));
  expect_ok(zarbel({"/SINCE=80-01-01", "/EXCLUDE=(*.BAK,C:\\tree\\SKIP)", "C:\\tree\\...\\", "C:\\out\\FULL.LZH"}));
  expect_peers_read(at("out/FULL.LZH"), with_prefix(keep, "tree/"), "full");
  const std::string full = tree_.read("out/FULL.LZH");

  // One file changed today, one new, one new but excluded.
  tree_.write("tree/docs/notes.txt", "changed today\n");
  tree_.write("tree/\xe8\xb3\x87\xe6\x96\x99/NEW.TXT", "new today\n");
  tree_.write("tree/NEW.BAK", "new but excluded\n");
  keep["docs/notes.txt"] = "changed today\n";
  keep["\xe8\xb3\x87\xe6\x96\x99/NEW.TXT"] = "new today\n";

  expect_ok(zarbel({"/SINCE=YESTERDAY", "/EXCLUDE=*.BAK", "C:\\tree\\...\\", "C:\\out\\INCR.LZH"}));
  Files changed{{"tree/docs/notes.txt", "changed today\n"},
                {"tree/\xe8\xb3\x87\xe6\x96\x99/NEW.TXT", "new today\n"}};
  expect_peers_read(at("out/INCR.LZH"), changed, "incr");
  EXPECT_EQ(full, tree_.read("out/FULL.LZH")) << "another archive was touched";

  // Into the full archive: the changed members are replaced, the others
  // kept, so it restores today's tree. The archive is the state: SKIP, no
  // longer excluded, has no members yet, so its old files are taken too.
  keep["SKIP/secret.txt"] = tree_.read("tree/SKIP/secret.txt");
  keep["SKIP/inner/deeper.txt"] = tree_.read("tree/SKIP/inner/deeper.txt");
  expect_ok(zarbel({"/SINCE=YESTERDAY", "/EXCLUDE=*.BAK", "C:\\tree\\...\\", "C:\\out\\FULL.LZH"}));
  expect_peers_read(at("out/FULL.LZH"), with_prefix(keep, "tree/"), "updated");
}

TEST_F(BackupTest, WithoutSinceOnlyTodaysFilesAreTaken) {
  make_tree();
  for (const auto& [rel, content] : snapshot(at("tree"))) tree_.set_mtime("tree/" + rel, years_ago(1));
  tree_.write("tree/docs/TODAY.TXT", "written today\n");
  expect_ok(zarbel({"C:\\tree\\...\\", "C:\\out\\DAILY.LZH"}));
  expect_peers_read(at("out/DAILY.LZH"), {{"tree/docs/TODAY.TXT", "written today\n"}}, "daily");
}

TEST_F(BackupTest, NothingChangedIsNoArchive) {
  make_tree();
  for (const auto& [rel, content] : snapshot(at("tree"))) tree_.set_mtime("tree/" + rel, years_ago(2));
  auto r = zarbel({"/SINCE=YESTERDAY", "C:\\tree\\...\\", "C:\\out\\NONE.LZH"});
  // Nothing to back up is no failure of the run; no empty archive is left.
  expect_ok(r);
  EXPECT_FALSE(tree_.exists("out/NONE.LZH"));
}

TEST_F(BackupTest, EachMethodReadsBack) {
  Files keep = make_tree();
  struct Case {
    const char* lha_option;
    const char* method;
  };
  for (const Case& c : {Case{"o5", "-lh5-"}, Case{"o6", "-lh6-"}, Case{"o7", "-lh7-"}, Case{"z", "-lh0-"}}) {
    SCOPED_TRACE(c.method);
    std::string name = std::string("M") + c.lha_option + ".LZH";
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));  // DOS names
    expect_ok(zarbel({std::string("/LHA=") + c.lha_option, "/EXCLUDE=(*.BAK,C:\\tree\\SKIP)", "C:\\tree\\...\\",
                      "C:\\out\\" + name}));
    auto l = run("LHA.EXE", {"l", "C:\\out\\" + name});
    EXPECT_NE(std::string::npos, l.out.find(c.method)) << l.out;
    expect_peers_read(at("out/" + name), with_prefix(keep, "tree/"), c.lha_option);
  }
}

TEST_F(BackupTest, ManySmallFiles) {
  Files files;
  for (int i = 0; i < 1200; ++i) {
    std::string rel = "tree/D" + std::to_string(i % 7) + "/S" + std::to_string(i % 13) + "/F" + std::to_string(i) +
                      (i % 5 ? ".TXT" : ".dat");
    files[rel] = "file " + std::to_string(i) + "\n" + std::string(static_cast<size_t>(i % 97), 'x');
    tree_.write(rel, files[rel]);
  }
  expect_ok(zarbel({"C:\\tree\\...\\", "C:\\out\\MANY.LZH"}));
  expect_peers_read(at("out/MANY.LZH"), files, "many");
}

TEST_F(BackupTest, StartFolderForms) {
  Files all{{"users/ann/DOCS/A.TXT", "a\n"},      {"users/ann/DOCS/old/O.TXT", "o\n"},
            {"users/bob/DOCS/B.DOC", "b\n"},      {"users/bob/music/M.MP3", "m\n"},
            {"users/top.txt", "t\n"}};
  for (const auto& [rel, content] : all) tree_.write(rel, content);
  auto pick = [&](std::vector<std::string> names) {
    Files f;
    for (const auto& n : names) f[n] = all[n];
    return f;
  };
  struct Case {
    std::vector<std::string> options;
    std::string start;
    Files want;
  };
  const std::vector<Case> cases{
      {{}, "C:\\users\\...\\", all},
      {{}, "USERS:\\...\\", all},
      {{}, "C:\\users\\...\\DOCS\\*.*",
       pick({"users/ann/DOCS/A.TXT", "users/ann/DOCS/old/O.TXT", "users/bob/DOCS/B.DOC"})},
      {{"/NORECURSE"}, "C:\\users\\...\\DOCS\\*.*", pick({"users/ann/DOCS/A.TXT", "users/bob/DOCS/B.DOC"})},
      {{}, "C:\\users\\ann\\DOCS\\,C:\\users\\bob\\music\\",
       pick({"users/ann/DOCS/A.TXT", "users/ann/DOCS/old/O.TXT", "users/bob/music/M.MP3"})},
      {{"/NORECURSE"}, "C:\\users\\ann\\DOCS\\,C:\\users\\bob\\music\\",
       pick({"users/ann/DOCS/A.TXT", "users/bob/music/M.MP3"})},
      {{"/NORECURSE"}, "C:\\users\\", pick({"users/top.txt"})},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + (c.options.empty() ? "" : " " + c.options[0]));
    std::string name = "S" + std::to_string(++n) + ".LZH";
    std::vector<std::string> args = c.options;
    args.push_back(c.start);
    args.push_back("C:\\out\\" + name);
    expect_ok(zarbel(args, {{"USERS", "C:\\users"}}));
    expect_peers_read(at("out/" + name), c.want, name);
  }
}

TEST_F(BackupTest, PathsLongerThan80CharactersNeedAMappedDrive) {
  std::string deep = "deep";
  while (deep.size() < 90) deep += "/folder_name_" + std::to_string(deep.size() % 10);
  tree_.write(deep + "/F.TXT", "deep down\n");
  std::string dos = "C:\\" + deep;
  for (char& c : dos)
    if (c == '/') c = '\\';
  ASSERT_GT(dos.size(), 80u);

  auto too_long = zarbel({dos + "\\...\\", "C:\\out\\LONG.LZH"});
  EXPECT_EQ(1, too_long.exit_code);
  EXPECT_FALSE(too_long.err.empty());
  auto long_tmp = zarbel({"C:\\deep\\...\\", "C:\\out\\LONG.LZH"}, {{"TMP", dos}});
  EXPECT_EQ(1, long_tmp.exit_code);
  EXPECT_FALSE(long_tmp.err.empty());
  EXPECT_FALSE(tree_.exists("out/LONG.LZH"));

  // The same folder as a drive of its own: short paths, short names.
  Env mapped{{"DOSDRIVES", "C=" + tree_.path() + ";D=/;W=" + at(deep)}};
  expect_ok(zarbel({"W:\\...\\", "C:\\out\\LONG.LZH"}, mapped));
  expect_peers_read(at("out/LONG.LZH"), {{"F.TXT", "deep down\n"}}, "mapped");
}

TEST_F(BackupTest, WithoutDosdrivesDriveCIsTheHostRoot) {
  tree_.write("tree/A.TXT", "a\n");
  std::string dos = "C:" + at("tree");
  for (char& c : dos)
    if (c == '/') c = '\\';
  if (dos.size() > 70) GTEST_SKIP() << "the temporary folder is too deep for an 80-character DOS path";
  std::string archive = "C:" + at("out/ROOT.LZH");
  for (char& c : archive)
    if (c == '/') c = '\\';
  expect_ok(zarbel({dos + "\\...\\", archive}, {{"DOSDRIVES", std::nullopt}, {"TMP", std::nullopt}}, "work"));
  // Stored from the host's root on.
  expect_peers_read(at("out/ROOT.LZH"), {{at("tree/A.TXT").substr(1), "a\n"}}, "root");
  EXPECT_TRUE(snapshot(at("work")).empty()) << describe(snapshot(at("work")));
}

TEST_F(BackupTest, WorkDirectoryInEveryForm) {
  tree_.write("tree/A.TXT", "a\n");
  tree_.mkdir("cwd");
  struct Case {
    const char* label;
    std::optional<std::string> tmp;
    const char* left_clean;  // the folder that holds the intermediate files
  };
  const std::vector<Case> cases{
      {"DOS path", std::string("C:\\work"), "work"},
      {"DOS path with backslash", std::string("C:\\work\\"), "work"},
      {"host path", at("work"), "work"},
      {"host path with slash", at("work") + "/", "work"},
      {"unset: the current folder", std::nullopt, "cwd"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string name = "W" + std::to_string(++n) + ".LZH";
    auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\" + name}, {{"TMP", c.tmp}}, "cwd");
    expect_ok(r);
    expect_peers_read(at("out/" + name), {{"tree/A.TXT", "a\n"}}, name);
    EXPECT_TRUE(snapshot(at(c.left_clean)).empty()) << describe(snapshot(at(c.left_clean)));
  }
}

TEST_F(BackupTest, JapaneseNamesTypedOnTheCommandLine) {
  // A UTF-8 terminal hands over UTF-8 arguments; the archive must still hold
  // code page 932 names, and the archive's own name must be the one typed.
  const std::string shiryou = "\xe8\xb3\x87\xe6\x96\x99";  // 資料
  const std::string nihon = "\xe6\x97\xa5\xe6\x9c\xac";    // 日本
  tree_.write("tree/" + shiryou + "/\xe3\x83\xa1\xe3\x83\xa2.txt", "memo\n");  // メモ.txt
  tree_.write("tree/" + nihon + ".txt", "nihon\n");
  expect_ok(zarbel({"/SINCE=80-01-01", "C:\\tree\\" + shiryou + "\\...\\", "C:\\out\\" + nihon + ".LZH"}));
  ASSERT_TRUE(tree_.exists("out/" + nihon + ".LZH")) << describe(snapshot(at("out")));
  expect_peers_read(at("out/" + nihon + ".LZH"),
                    {{"tree/" + shiryou + "/\xe3\x83\xa1\xe3\x83\xa2.txt", "memo\n"}}, "typed");

  // The same for the archiver used by hand.
  auto a = run("LHA.EXE", {"a", "-x", "C:\\out\\HAND.LZH", "C:\\tree\\" + nihon + ".txt"});
  EXPECT_EQ(0, a.exit_code) << a.err;
  expect_peers_read(at("out/HAND.LZH"), {{"tree/" + nihon + ".txt", "nihon\n"}}, "hand");
  tree_.mkdir("restore");
  auto x = run("LHA.EXE", {"x", "C:\\out\\" + nihon + ".LZH"}, {}, "restore");
  EXPECT_EQ(0, x.exit_code) << x.err;
  EXPECT_EQ("memo\n", bytes_of("restore/tree/" + shiryou + "/\xe3\x83\xa1\xe3\x83\xa2.txt").value_or("<none>"));
}

TEST_F(BackupTest, NamesWithoutAShiftJisFormComeBackByteForByte) {
  // An emoji, a Latin-1 byte, Hangul: no code page 932 form, yet no file
  // may vanish from a backup.
  Files names{{"emoji\xf0\x9f\x98\x80.txt", "emoji\n"},
              {"caf\xe9.txt", "latin-1 byte\n"},
              {"\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4.txt", "hangul\n"},
              {"plain/OK.TXT", "plain\n"}};
  for (const auto& [rel, content] : names) tree_.write("tree/" + rel, content);
  expect_ok(zarbel({"C:\\tree\\...\\", "C:\\out\\ODD.LZH"}));
  tree_.mkdir("restore");
  auto x = run("LHA.EXE", {"x", "C:\\out\\ODD.LZH"}, {}, "restore");
  EXPECT_EQ(0, x.exit_code) << x.err;
  EXPECT_EQ(describe(with_prefix(names, "tree/")), describe(snapshot(at("restore"))));
  // lhasa knows only the code page 932 field: it restores the readable
  // stand-ins, every member whole.
  tree_.mkdir("lhasa");
  auto l = peer({"lhasa", "xq", at("out/ODD.LZH")}, "lhasa");
  EXPECT_EQ(0, l.exit_code) << l.err;
  Files stand_ins{{"tree/emoji{U1F600}.txt", "emoji\n"},
                  {"tree/caf{E9}.txt", "latin-1 byte\n"},
                  {"tree/{UD55C}{UAD6D}{UC5B4}.txt", "hangul\n"},
                  {"tree/plain/OK.TXT", "plain\n"}};
  EXPECT_EQ(describe(lower_names(stand_ins)), describe(lower_names(snapshot(at("lhasa")))));
  // bsdtar takes the UTF-16 names: the Unicode ones come back exactly, the
  // one that is no UTF-8 as its stand-in.
  tree_.mkdir("bsdtar");
  auto b = peer({"bsdtar", "--options", "hdrcharset=CP932", "-xf", at("out/ODD.LZH")}, "bsdtar");
  EXPECT_EQ(0, b.exit_code) << b.err;
  Files by_bsdtar = with_prefix(names, "tree/");
  by_bsdtar.erase("tree/caf\xe9.txt");
  by_bsdtar["tree/caf{E9}.txt"] = "latin-1 byte\n";
  EXPECT_EQ(describe(by_bsdtar), describe(snapshot(at("bsdtar"))));
}

TEST_F(BackupTest, PathTooLongForTheListIsLeftOutAndNamed) {
  tree_.write("tree/SHORT.TXT", "short\n");
  std::string deep = "tree";
  while (deep.size() < 270) deep += "/abcdefghijklmnopqrstuvwxyz0123";
  tree_.write(deep + "/DEEP.TXT", "too deep for a list line\n");
  auto r = zarbel({"C:\\tree\\...\\", "C:\\out\\DEEP.LZH"});
  // A file that cannot be listed is never left out silently, nor does it
  // cost the others their backup.
  EXPECT_EQ(1, r.exit_code);
  EXPECT_NE(std::string::npos, r.err.find("abcdefghijklmnopqrstuvwxyz0123")) << r.err;
  tree_.mkdir("back");
  auto x = run("LHA.EXE", {"x", "C:\\out\\DEEP.LZH"}, {}, "back");
  EXPECT_EQ(0, x.exit_code) << x.err;
  EXPECT_EQ("short\n", bytes_of("back/tree/SHORT.TXT").value_or("<none>"));
  EXPECT_FALSE(tree_.exists("back/" + deep + "/DEEP.TXT"));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// LHA's response file holds the list's files only; with -x the archiver
// stores the folders on their paths itself, so folder modes and times still
// come back through LHA.EXE x.
TEST_F(BackupTest, FolderModesAndTimesComeBackWithFilesOnlyInTheResponseFile) {
  tree_.write("ftree/pub/a.txt", "a\n");
  tree_.write("ftree/priv/sub/b.txt", "b\n");
  const int64_t old = years_ago(3) + 11;
  ::chmod(at("ftree/priv").c_str(), 0700);
  ::chmod(at("ftree/pub").c_str(), 0750);
  ::chmod(at("ftree/priv/sub").c_str(), 0750);
  for (const char* d : {"ftree/priv/sub", "ftree/priv", "ftree/pub"}) tree_.set_mtime(d, old);
  expect_ok(zarbel({"/SINCE=80-01-01", "/NODELETE", "C:\\ftree\\...\\", "C:\\out\\F.LZH"}));
  // Every line names a file, none a folder.
  std::string res = tree_.read("work/_LHA_.RES");
  std::vector<std::string> lines;
  for (size_t at_ = 0; at_ < res.size();) {
    size_t nl = res.find('\n', at_);
    lines.push_back(res.substr(at_, nl - at_));
    at_ = nl == std::string::npos ? res.size() : nl + 1;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"C:\\ftree\\priv\\sub\\b.txt", "C:\\ftree\\pub\\a.txt"})) << res;
  tree_.mkdir("restore");
  auto x = run("LHA.EXE", {"x", "C:\\out\\F.LZH"}, {}, "restore");
  EXPECT_EQ(0, x.exit_code) << x.out << x.err;
  struct Want {
    const char* dir;
    unsigned mode;
  } wants[] = {{"restore/ftree/priv", 0700}, {"restore/ftree/pub", 0750}, {"restore/ftree/priv/sub", 0750}};
  for (const Want& w : wants) {
    struct stat st;
    ASSERT_EQ(0, ::stat(at(w.dir).c_str(), &st)) << w.dir;
    EXPECT_EQ(w.mode, st.st_mode & 07777) << w.dir;
    EXPECT_EQ(old, static_cast<int64_t>(st.st_mtime)) << w.dir;
  }
  EXPECT_EQ("b\n", tree_.read("restore/ftree/priv/sub/b.txt"));
  // The folder members read back with every peer.
  expect_peers_read(at("out/F.LZH"), {{"ftree/pub/a.txt", "a\n"}, {"ftree/priv/sub/b.txt", "b\n"}}, "folders");
}

// With /LHA=r the archiver recurses into what it is given: only files reach
// it, so nothing outside the date window or the filters is stored.
TEST_F(BackupTest, RecursingArchiverStoresNothingOutsideTheWindow) {
  tree_.write("rtree/new.txt", "new\n");
  tree_.write("rtree/sub/old.txt", "from 2020\n");
  tree_.write("rtree/sub/skip.bak", "excluded\n");
  tree_.set_mtime("rtree/sub/old.txt", testutil::local_time(2020, 3, 4));
  tree_.set_mtime("rtree/sub/skip.bak", testutil::local_time(2020, 3, 4));
  auto members = [&](const char* archive) {
    auto l = run("LHA.EXE", {"l", archive});
    EXPECT_EQ(0, l.exit_code) << l.err;
    return l.out;
  };
  // A new archive: the date window alone.
  auto r = zarbel({"/SINCE=TODAY", "/LHA=r", "/EXCLUDE=*.BAK", "C:\\rtree\\", "C:\\out\\NEW.LZH"});
  EXPECT_EQ(0, r.exit_code) << r.err;
  std::string listed = members("C:\\out\\NEW.LZH");
  EXPECT_NE(std::string::npos, listed.find("rtree/new.txt")) << listed;
  EXPECT_EQ(std::string::npos, listed.find("old.txt")) << listed;
  EXPECT_EQ(std::string::npos, listed.find("skip.bak")) << listed;
  // An update of it: what is excluded never joins, whatever LHA recurses into.
  r = zarbel({"/SINCE=TODAY", "/LHA=r", "/EXCLUDE=*.BAK", "C:\\rtree\\", "C:\\out\\NEW.LZH"});
  EXPECT_EQ(0, r.exit_code) << r.err;
  listed = members("C:\\out\\NEW.LZH");
  EXPECT_EQ(std::string::npos, listed.find("skip.bak")) << listed;
}

}  // namespace
}  // namespace e2e
