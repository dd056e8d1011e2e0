// The README's examples, run as a new user would run them, in README order:
// every ```sh block is a bash script, every ```ini NAME block a file the user
// writes. A temporary folder stands in for the host's root: /home/me in the
// examples is <root>/home/me, drive C is <root>, and the programs are
// installed in <root>/usr/local/bin.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

struct Block {
  std::string info;  // "sh", "ini PELTIX.INI", ...
  std::string text;
};

std::vector<Block> readme_blocks() {
  std::ifstream in(std::string(ZARBEL_SOURCE_DIR) + "/README.md");
  std::vector<Block> blocks;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (!inside) blocks.push_back({line.substr(3), ""});
      inside = !inside;
      continue;
    }
    if (inside) blocks.back().text += line + "\n";
  }
  return blocks;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

class ReadmeTest : public E2E {
 protected:
  // The host text of an example, with the temporary root standing in for /.
  std::string on_root(const std::string& text) const {
    std::string s = replace_all(text, "C=/;", "C=" + tree_.path() + ";");
    return replace_all(s, "/home/me", at("home/me"));
  }

  void make_home() {
    const int64_t old = years_ago(2);
    Files project{
        {"README.TXT", "the project\n"},
        {"src/main.c", "int main(void) { return 0; }\n"},
        {"src/OLD.BAK", "an old backup copy\n"},
        {"build/out.o", std::string("\x7f" "ELF", 4) + std::string(300, '\0')},
        {"docs/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n"},  // 日本語.txt
    };
    for (const auto& [rel, content] : project) {
      tree_.write("home/me/project/" + rel, content);
      tree_.set_mtime("home/me/project/" + rel, old);
    }
    tree_.write("home/me/work/clients/acme/reports/Q1.TXT", "first quarter\n");
    tree_.set_mtime("home/me/work/clients/acme/reports/Q1.TXT", old);
    // Changed today.
    tree_.write("home/me/project/src/util.c", "int util(void) { return 1; }\n");
    tree_.write("home/me/project/src/today.BAK", "today's backup copy\n");
    project_ = snapshot(at("home/me/project"));

    tree_.mkdir("usr/local/bin");
    for (const char* p : {"zarbel", "KOLP.EXE", "LHA.EXE"})
      ASSERT_EQ(0, ::symlink(testutil::bin_path(p).c_str(), at(std::string("usr/local/bin/") + p).c_str()));
  }

  // Members of an archive as a peer extracts them, below "home/me/".
  Files archive(const std::string& name) {
    std::string dir = "x-" + name;
    tree_.mkdir(dir);
    auto r = peer({"bsdtar", "--options", "hdrcharset=CP932", "-xf", at("home/me/" + name)}, dir);
    EXPECT_EQ(0, r.exit_code) << name << ": " << r.err;
    return snapshot(at(dir));
  }

  Files project_;
};

TEST_F(ReadmeTest, EveryExampleRunsAndDoesWhatItSays) {
  make_home();
  std::vector<Block> blocks = readme_blocks();
  ASSERT_FALSE(blocks.empty()) << "README.md not found";

  testutil::ProgramOptions o;
  o.cwd = at("home/me");
  o.env["HOME"] = at("home/me");
  o.env["DOSDRIVES"] = "C=" + tree_.path();
  o.env["PATH"] = at("usr/local/bin") + ":/usr/bin:/bin";
  o.env["TMP"] = std::nullopt;
  o.env["TMPDIR"] = std::nullopt;
  o.env["LC_ALL"] = "C.UTF-8";
  std::string all_out, all_err;
  int examples = 0;
  for (const Block& b : blocks) {
    if (b.info.rfind("ini ", 0) == 0) {
      tree_.write("home/me/" + b.info.substr(4), b.text);
      continue;
    }
    if (b.info != "sh") continue;
    ++examples;
    SCOPED_TRACE("README example:\n" + b.text);
    auto r = testutil::run_program({"bash", "-e", "-c", on_root(b.text)}, o);
    EXPECT_EQ(0, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8");
    all_out += r.out;
    all_err += r.err;
  }
  ASSERT_GT(examples, 0);

  // What the examples promise.
  const std::string p = "home/me/project/";
  EXPECT_EQ(describe(with_prefix(project_, p)), describe(archive("FULL.LZH"))) << "full backup";
  EXPECT_EQ(describe(with_prefix(project_, p)), describe(archive("BACKUP.LZH"))) << "an upper-cased 8.3 name";
  EXPECT_EQ(describe(with_prefix(project_, p)), describe(archive("PARTIAL.LZH")))
      << "a partial backup holds everything but the path that is too long";
  EXPECT_EQ(describe(with_prefix(below(project_, "src/"), p + "src/")), describe(archive("SRC.LZH")))
      << "a folder name after the recursion marker";
  EXPECT_EQ(describe((Files{{"src/util.c", project_["src/util.c"]}, {"src/today.BAK", project_["src/today.BAK"]}})),
            describe(archive("UPDATE.LZH")))
      << "the run without arguments, its own work files left out";
  // The first daily run makes DAILY.LZH from the window alone; each later one
  // updates it, and takes every file it does not hold yet.
  EXPECT_EQ(describe(with_prefix(project_, p)), describe(archive("DAILY.LZH"))) << "since yesterday, then updated";
  // A week in short: the daily run takes an old file moved in, and the
  // restore brings back the file deleted from the host.
  const Files week{{"idea.txt", "an old idea\n"}, {"letter.txt", "from 2023\n"}, {"plan.txt", "monday\n"}};
  EXPECT_EQ(describe(with_prefix(week, "home/me/notes/")), describe(archive("NOTES.LZH"))) << "the week's archive";
  EXPECT_EQ(describe(week), describe(snapshot(at("home/me/restore5/home/me/notes")))) << "the week's restore";
  struct stat letter;
  ASSERT_EQ(0, ::stat(at("home/me/restore5/home/me/notes/letter.txt").c_str(), &letter));
  EXPECT_EQ(testutil::local_time(2023, 5, 1, 0, 0, 0), static_cast<int64_t>(letter.st_mtime)) << "its old time";
  EXPECT_NE(std::string::npos, all_out.find("idea.txt\nletter.txt\nplan.txt\n")) << all_out;
  EXPECT_FALSE(tree_.exists("home/me/notes/idea.txt"));
  Files sources = with_prefix(project_, p);
  for (const char* gone : {"src/OLD.BAK", "src/today.BAK", "build/out.o"}) sources.erase(p + gone);
  EXPECT_EQ(describe(sources), describe(archive("SOURCES.LZH"))) << "exclusions";
  EXPECT_EQ(describe(sources), describe(archive("WEEKLY.LZH"))) << "the @ command file";
  EXPECT_EQ(describe((Files{{p + "src/util.c", project_["src/util.c"]}})), describe(archive("NIGHTLY.LZH")))
      << "the PELTIX.INI defaults";
  EXPECT_EQ(describe((Files{{"Q1.TXT", "first quarter\n"}})), describe(archive("ACME.LZH"))) << "a mapped drive";
  const std::string bunsho = "\xe6\x96\x87\xe6\x9b\xb8.LZH";  // 文書.LZH
  const std::string jp_doc = "docs/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt";
  EXPECT_EQ(describe((Files{{p + jp_doc, project_[jp_doc]}})), describe(archive(bunsho))) << "a Japanese name";
  EXPECT_TRUE(archive("FULL.LZH") == with_prefix(project_, p)) << "full backup bytes";

  // Restored by LHA.EXE x and by lhasa.
  EXPECT_TRUE(snapshot(at("home/me/restore/home/me/project")) == project_)
      << describe(snapshot(at("home/me/restore")));
  EXPECT_TRUE(lower_names(cp932_names_to_utf8(snapshot(at("home/me/restore2/home/me/project")))) ==
              lower_names(project_))
      << describe(snapshot(at("home/me/restore2")));

  // Exact names and modes, restored by LHA.EXE x and by bsdtar; the
  // intermediate files of the run inside the folder stay out.
  const std::string party = "party \xf0\x9f\x8e\x89.txt";  // party 🎉.txt
  const Files odd{{"bin/hello.sh", "echo hello\n"}, {party, "party\n"}};
  for (const char* restored : {"home/me/restore3/home/me/odd", "home/me/restore4/home/me/odd"}) {
    SCOPED_TRACE(restored);
    EXPECT_EQ(describe(odd), describe(snapshot(at(restored))));
    struct stat st;
    ASSERT_EQ(0, ::stat(at(std::string(restored) + "/bin/hello.sh").c_str(), &st));
    EXPECT_EQ(0750u, st.st_mode & 07777);
  }
  EXPECT_NE(std::string::npos, all_out.find("C:\\home\\me\\odd\\party {U1F389}.txt")) << all_out;

  // The listing in the host's form, and with -v the stored DOS form beside it.
  EXPECT_NE(std::string::npos, all_out.find("Name (as on this host, '/' between folders)")) << all_out;
  EXPECT_NE(std::string::npos, all_out.find(" home/me/project/src/main.c\n")) << all_out;
  EXPECT_NE(std::string::npos, all_out.find(" home/me/project/src/main.c  (DOS: home\\me\\project\\src\\main.c)\n"))
      << all_out;
  EXPECT_EQ(std::string::npos, all_out.find(" home\\me\\project\\src\\main.c\n")) << "no DOS form without -v";

  // Every a, x and t ends with its summary line; a finished run with its
  // closing line, partial or not.
  const std::regex summary(R"(LHA: \d+ files? and \d+ folders?, [0-9.]+ [kMG]?B read, [0-9.]+ [kMG]?B written \([0-9.]+%\), [0-9.]+ s; 0 left out)");
  const std::regex tested(R"(LHA: \d+ files? and \d+ folders?, [0-9.]+ [kMG]?B read, [0-9.]+ [kMG]?B checked \([0-9.]+%\), [0-9.]+ s; 0 failed)");
  EXPECT_TRUE(std::regex_search(all_err, summary)) << all_err;
  EXPECT_TRUE(std::regex_search(all_err, tested)) << all_err;
  const std::string err_utf8 = iconv_text(all_err, "CP932", "UTF-8");
  EXPECT_NE(std::string::npos, err_utf8.find("バックアップが終了しました(")) << err_utf8;
  EXPECT_NE(std::string::npos,
            err_utf8.find("格納できなかった項目があります(上に表示)。アーカイブ: C:\\home\\me\\PARTIAL.LZH"))
      << err_utf8;
  EXPECT_NE(std::string::npos, err_utf8.find("ﾘｽﾄに載せられなかった項目があります(上に表示)。")) << err_utf8;

  // Partial results and a busy work folder.
  EXPECT_NE(std::string::npos, all_out.find("# left out: 1")) << all_out;
  EXPECT_NE(std::string::npos, all_err.find("%KOLP-E-NOTLISTED, not listed, path longer than 255 characters: C:\\"))
      << all_err;
  for (const char* said : {"KOLP.EXE exit 3", "zarbel exit 1, archive written", "refused: the work folder is busy"})
    EXPECT_NE(std::string::npos, all_out.find(said)) << all_out;

  // The messages, read through iconv.
  EXPECT_NE(std::string::npos, all_out.find("ユーザ環境バックアップ書庫作成")) << all_out;
  EXPECT_NE(std::string::npos, all_out.find("%ZARBEL-E-INVTIME, 時間指定が正しくありません。")) << all_out;
  EXPECT_NE(std::string::npos, all_out.find("backup done")) << all_out;
  // The quick start, and a log read back through iconv.
  EXPECT_NE(std::string::npos, all_out.find("restored exactly")) << all_out;
  EXPECT_NE(std::string::npos, all_out.find("LHA 起動中．．．")) << all_out;
  for (const char* refused : {"refused: a host path", "refused: forward slashes", "refused: backup-2026"})
    EXPECT_NE(std::string::npos, all_out.find(refused)) << all_out;

  // Nothing else was made, and no intermediate file was left behind.
  std::vector<std::string> top;
  for (const auto& e : fs::directory_iterator(at("home/me"))) top.push_back(e.path().filename().string());
  std::sort(top.begin(), top.end());
  EXPECT_EQ(join({"ACME.LZH", "BACKUP.LZH", "DAILY.LZH", "FULL.LZH", "NIGHTLY.LZH", "NOTES.LZH", "ODD.LZH", "PARTIAL.LZH",
                  "PELTIX.INI", "SOURCES.LZH", "SRC.LZH", "UPDATE.LZH", "WEEKLY.CMD", "WEEKLY.LZH", "backup.log",
                  "notes", "odd", "project", "restore", "restore2", "restore3", "restore4", "restore5", "work", bunsho}),
            join(top));
}

TEST_F(ReadmeTest, MessagesOnATerminalFollowTheLocale) {
  if (!testutil::have_command("script")) GTEST_SKIP() << "script(1) is needed for a pseudo-terminal";
  const std::string help = "\xe3\x83\xa6\xe3\x83\xbc\xe3\x82\xb6\xe7\x92\xb0\xe5\xa2\x83";  // ユーザ環境
  const std::string error = "%ZARBEL-E-INVTIME, 時間指定が正しくありません。";
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    for (const std::string& args : {std::string("/HELP"), std::string("/SINCE=99-13-01 C:\\\\")}) {
      testutil::ProgramOptions o;
      o.env = env();
      o.env["LC_ALL"] = locale;
      o.env["LANG"] = locale;
      auto r = testutil::run_program({"script", "-qec", testutil::bin_path("zarbel") + " " + args, "/dev/null"}, o);
      const std::string& want = args == "/HELP" ? help : error;
      if (std::string(locale) == "C.UTF-8") {
        EXPECT_NE(std::string::npos, r.out.find(want)) << r.out;
      } else {
        // Other locales get the stored Shift-JIS bytes.
        EXPECT_EQ(std::string::npos, r.out.find(want)) << r.out;
        EXPECT_NE(std::string::npos, r.out.find(iconv_text(want, "UTF-8", "CP932"))) << r.out;
      }
    }
  }
}

TEST_F(ReadmeTest, NamesTypedInUtf8ShowAsTypedOnATerminal) {
  if (!testutil::have_command("script")) GTEST_SKIP() << "script(1) is needed for a pseudo-terminal";
  const std::string nihon = "\xe6\x97\xa5\xe6\x9c\xac";  // 日本
  tree_.write("tree/A.TXT", "a\n");
  testutil::ProgramOptions o;
  o.env = env();
  o.env["LC_ALL"] = "C.UTF-8";
  o.cwd = at("");
  auto r = testutil::run_program(
      {"script", "-qec", testutil::bin_path("zarbel") + " 'C:\\tree\\...\\' 'C:\\out\\" + nihon + ".LZH'", "/dev/null"},
      o);
  EXPECT_TRUE(tree_.exists("out/" + nihon + ".LZH")) << describe(snapshot(at("out")));
  // The progress lines echo the archiver's command line: with the name as typed.
  EXPECT_NE(std::string::npos, r.out.find("C:\\out\\" + nihon + ".LZH")) << r.out;

  // The lister's listing names the folder as typed, and its files as stored.
  tree_.write("tree/" + nihon + "/B.TXT", "b\n");
  auto l = testutil::run_program(
      {"script", "-qec", testutil::bin_path("KOLP.EXE") + " 'C:\\tree\\" + nihon + "\\'", "/dev/null"}, o);
  EXPECT_NE(std::string::npos, l.out.find("C:\\tree\\" + nihon + "\\B.TXT")) << l.out;
}


// The readers table: what each reader makes of the names, times and modes
// that zarbel stores (Shift-JIS names; 0x5C as a second byte in ソ; a name
// with a stand-in; an executable file in a private folder). Run as root.
TEST_F(ReadmeTest, ReadersRestoreNamesAndTimesAsTheTableSays) {
  for (const char* p : {"lhasa", "7zz", "bsdtar"})
    if (!testutil::have_command(p)) GTEST_SKIP() << p << " is not installed (scripts/test.sh installs it)";
  const std::string so_su = "\xe3\x82\xbd\xe3\x83\xbc\xe3\x82\xb9.txt";       // ソース.txt
  const std::string nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt";     // 日本語.txt
  const std::string so_su_sjis = "\x83\x5c\x81\x5b\x83\x58.txt";
  const std::string nihongo_sjis = "\x93\xfa\x96\x7b\x8c\xea.txt";
  const int64_t when = testutil::local_time(2020, 3, 4, 5, 6, 7);  // an odd second
  const std::string cafe = "caf\xc3\xa9.txt";  // café.txt
  const std::string not_utf8 = "src/bad\xff.txt";
  for (const std::string& rel : {"src/" + so_su, "src/sub/" + nihongo, std::string("src/PLAIN.TXT"), "src/" + cafe,
                                 std::string("src/sub/run.sh"), not_utf8}) {
    tree_.write(rel, rel + "\n");
    tree_.set_mtime(rel, when);
  }
  ASSERT_EQ(0, ::chmod(at("src/sub/run.sh").c_str(), 0750));
  ASSERT_EQ(0, ::chmod(at("src/sub").c_str(), 0700));
  tree_.set_mtime("src/sub", when);
  auto made = zarbel({"/SINCE=80-01-01", "C:\\src\\", "C:\\out\\R.LZH"});
  ASSERT_EQ(0, made.exit_code) << iconv_text(made.err, "CP932", "UTF-8");
  const std::string archive = at("out/R.LZH");

  struct Reader {
    const char* name;
    std::vector<std::string> argv;
    Files want;  // restored names -> content
    bool file_modes;   // run.sh comes back rwxr-x---
    bool folder_mode;  // sub comes back rwx------
    bool folder_time;  // sub gets its time back
  };
  const Files utf8{{"src/" + so_su, "src/" + so_su + "\n"},
                   {"src/sub/" + nihongo, "src/sub/" + nihongo + "\n"},
                   {"src/PLAIN.TXT", "src/PLAIN.TXT\n"},
                   {"src/" + cafe, "src/" + cafe + "\n"},
                   {"src/sub/run.sh", "src/sub/run.sh\n"},
                   {not_utf8, not_utf8 + "\n"}};
  // The readers other than ours know no host name that is not UTF-8.
  Files bsdtar_names = utf8;
  bsdtar_names.erase(not_utf8);
  bsdtar_names["src/bad{FF}.txt"] = not_utf8 + "\n";
  const std::vector<Reader> readers = {
      {"LHA.EXE", {testutil::bin_path("LHA.EXE"), "x", "C:\\out\\R.LZH"}, utf8, true, true, true},
      {"lhasa",
       {"lhasa", "xq", archive},
       {{"src/" + so_su_sjis, utf8.at("src/" + so_su)},
        {"src/sub/" + nihongo_sjis, utf8.at("src/sub/" + nihongo)},
        {"src/PLAIN.TXT", "src/PLAIN.TXT\n"},
        {"src/caf{U00E9}.txt", utf8.at("src/" + cafe)},
        {"src/sub/run.sh", "src/sub/run.sh\n"},
        {"src/bad{FF}.txt", not_utf8 + "\n"}},
       true, true, true},
      {"7zz",
       {"7zz", "x", "-y", archive},
       {{"src/\x83/\x81\x5b\x83\x58.txt", utf8.at("src/" + so_su)},  // split at the 0x5C byte
        {"src/sub/" + nihongo_sjis, utf8.at("src/sub/" + nihongo)},
        {"src/PLAIN.TXT", "src/PLAIN.TXT\n"},
        {"src/caf{U00E9}.txt", utf8.at("src/" + cafe)},
        {"src/sub/run.sh", "src/sub/run.sh\n"},
        {"src/bad{FF}.txt", not_utf8 + "\n"}},
       false, false, true},
      {"bsdtar", {"bsdtar", "--options", "hdrcharset=CP932", "-xf", archive}, bsdtar_names, true, true, true},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.name);
    const std::string dir = std::string("x-") + r.name;
    tree_.mkdir(dir);
    testutil::ProgramOptions o;
    o.env = env();
    o.cwd = at(dir);
    auto x = testutil::run_program(r.argv, o);
    EXPECT_EQ(0, x.exit_code) << x.out << x.err;
    const Files got = snapshot(at(dir));
    EXPECT_EQ(describe(r.want), describe(got));
    for (const auto& [rel, content] : got) {
      struct stat st;
      ASSERT_EQ(0, ::stat(at(dir + "/" + rel).c_str(), &st)) << rel;
      EXPECT_EQ(when, static_cast<int64_t>(st.st_mtime)) << rel;
    }
    struct stat run, sub;
    ASSERT_EQ(0, ::stat(at(dir + "/src/sub/run.sh").c_str(), &run));
    ASSERT_EQ(0, ::stat(at(dir + "/src/sub").c_str(), &sub));
    if (r.file_modes) {
      EXPECT_EQ(0750u, run.st_mode & 07777);
    } else {
      EXPECT_EQ(0u, run.st_mode & 0111) << "no execute bit";
    }
    EXPECT_EQ(r.folder_mode, (sub.st_mode & 07777) == 0700) << std::oct << (sub.st_mode & 07777);
    EXPECT_EQ(r.folder_time, when == static_cast<int64_t>(sub.st_mtime));
  }

  // Without the code page, bsdtar gives up on the Japanese names.
  tree_.mkdir("x-bsdtar-plain");
  auto plain = peer({"bsdtar", "-xf", archive}, "x-bsdtar-plain");
  EXPECT_NE(0, plain.exit_code) << plain.err;
}

}  // namespace
}  // namespace e2e
