// A week of daily backups into one archive: each day's change leaves the
// files with old times, and each run's date window (/SINCE=TOMORROW) takes
// nothing, so only what the archive holds decides. After every run a
// restore with LHA.EXE x gives back the live tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// What a restore must give back of each entry below a root.
struct Entry {
  bool dir = false;
  unsigned mode = 0;
  int64_t mtime = 0;
  std::string content;
  bool operator==(const Entry& o) const {
    return dir == o.dir && mode == o.mode && mtime == o.mtime && content == o.content;
  }
};

std::map<std::string, Entry> entries_below(const std::string& root) {
  std::map<std::string, Entry> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    Entry e;
    e.dir = S_ISDIR(st.st_mode);
    e.mode = st.st_mode & 07777;
    e.mtime = st.st_mtime;
    if (S_ISLNK(st.st_mode)) {
      // A link comes back as a link to the same target, never as a copy.
      e.content = "-> " + fs::read_symlink(it->path(), ec).string();
    } else if (!e.dir) {
      e.content = testutil::read_file(it->path().string());
    }
    out[fs::relative(it->path(), root).string()] = e;
  }
  return out;
}

std::string show(const std::map<std::string, Entry>& m) {
  std::string s;
  for (const auto& [k, e] : m) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", e.mode);
    s += k + (e.dir ? "/ " : " ") + mode + " " + std::to_string(e.mtime) +
         (e.dir ? "" : " " + std::to_string(e.content.size()) + "b") + "\n";
  }
  return s;
}

class WeekTest : public E2E {
 protected:
  int64_t old_ = years_ago(1);

  void old_file(const std::string& rel, const std::string& content, int64_t t = 0) {
    tree_.write(rel, content);
    tree_.set_mtime(rel, t ? t : old_);
  }

  void make_home() {
    old_file("home/docs/report.txt", "the report\n");
    old_file("home/docs/letter.txt", "a letter\n");
    old_file("home/docs/\xe8\xb3\x87\xe6\x96\x99.txt", "Japanese name\n");  // 資料.txt
    old_file("home/photos/2019/beach.jpg", mixed_content(70000, 3));
    old_file("home/photos/2019/hill.jpg", mixed_content(40000, 4));
    old_file("home/notes/todo.txt", "buy milk\n");
    old_file("home/.ssh/id_ed25519", "private key\n");
    ::chmod(at("home/.ssh/id_ed25519").c_str(), 0600);
    ::chmod(at("home/.ssh").c_str(), 0700);
    old_file("home/repo/objects/ab/cdef01", "blob one\n");
    old_file("home/repo/objects/12/345678", "blob two\n");
    old_file("home/repo/HEAD", "ref: refs/heads/main\n");
    // From outside the backed-up tree, moved or copied in later.
    old_file("elsewhere/old-invoice.pdf", "an invoice from last year\n", old_ - 86400 * 90);
    old_file("elsewhere/old-photo.jpg", mixed_content(30000, 9), old_ - 86400 * 200);
    tree_.mkdir("pack/unpacked");
    old_file("pack/unpacked/a.txt", "unpacked a\n");
    old_file("pack/unpacked/sub/b.txt", "unpacked b\n");
  }

  // Dotfiles managed with links, a link to a folder, and a dangling link
  // that the user never made: none is an error, each comes back as a link.
  void add_links() {
    old_file("home/dotfiles/bashrc", "alias ll='ls -l'\n");
    old_file("home/dotfiles/profile", "export EDITOR=vi\n");
    link("dotfiles/bashrc", "home/.bashrc");
    link("docs", "home/docs-link");
    tree_.mkdir("home/.local/share");
    link("/nonexistent/steam", "home/.local/share/Steam");
  }

  // A link made (or made again) with an old time of its own, so that only
  // its target can tell it changed.
  void link(const std::string& target, const std::string& rel) {
    ::unlink(at(rel).c_str());
    ASSERT_EQ(0, ::symlink(target.c_str(), at(rel).c_str())) << rel;
    const struct timespec times[2] = {{old_, 0}, {old_, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, at(rel).c_str(), times, AT_SYMLINK_NOFOLLOW)) << rel;
  }

  testutil::ProgramResult daily(const std::string& since) {
    return zarbel({"/SINCE=" + since, "/NODELETE", "C:\\home\\...\\", "C:\\out\\WEEK.LZH"},
                  {{"LC_ALL", "en_US.UTF-8"}});
  }

  // The files the last run handed to LHA (its response file stays with /NODELETE).
  std::set<std::string> stored_last() {
    std::set<std::string> out;
    std::string text = tree_.read("work/_LHA_.RES");
    for (size_t at = 0, nl; at < text.size(); at = nl + 1) {
      nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      if (nl > at) out.insert(text.substr(at, nl - at));
    }
    fs::remove(this->at("work/_LHA_.RES"));
    return out;
  }

  // A restore into a fresh folder gives back the live tree, and `deleted`
  // (gone from the host, kept by the archive) beside it.
  void expect_restore(const std::string& label, const std::set<std::string>& deleted) {
    const std::string dir = "restore-" + label;
    tree_.mkdir(dir);
    auto x = run("LHA.EXE", {"x", "C:\\out\\WEEK.LZH"}, {}, dir);
    EXPECT_EQ(0, x.exit_code) << x.out << iconv_text(x.err, "CP932", "UTF-8");
    std::map<std::string, Entry> live = entries_below(at("home")), got = entries_below(at(dir + "/home"));
    for (const std::string& d : deleted) {
      EXPECT_EQ(1u, got.count(d)) << label << ": a deleted file's member was dropped: " << d;
      got.erase(d);
    }
    // A folder's time changes with what is deleted in it; its mode does not.
    for (auto& [k, e] : live) {
      if (e.dir && got.count(k)) {
        for (const std::string& d : deleted)
          if (d.rfind(k + "/", 0) == 0) got[k].mtime = e.mtime;
      }
    }
    EXPECT_EQ(show(live), show(got)) << label;
    EXPECT_TRUE(live == got) << label << ": contents differ";
  }
};

std::string dos(const std::string& rel) {
  std::string s = "C:\\" + rel;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

TEST_F(WeekTest, EachDaysChangeIsTakenByTheArchiveAloneAndRestores) {
  make_home();
  add_links();
  auto full = daily("80-01-01");
  // The dangling link is no failure.
  ASSERT_EQ(0, full.exit_code) << iconv_text(full.err, "CP932", "UTF-8");
  EXPECT_EQ(15u, stored_last().size());
  expect_restore("full", {});

  struct Day {
    const char* label;
    std::function<void()> change;
    std::set<std::string> stored;   // the files the run must hand to LHA
    std::set<std::string> deleted;  // kept in the archive, gone from the host
  };
  const std::set<std::string> none;
  std::vector<Day> days = {
      {"mv of an old file, cp -p of an old photo",
       [&] {
         ASSERT_EQ(0, ::rename(at("elsewhere/old-invoice.pdf").c_str(), at("home/docs/old-invoice.pdf").c_str()));
         auto r = testutil::run_program({"cp", "-p", at("elsewhere/old-photo.jpg"), at("home/photos/old-photo.jpg")});
         ASSERT_EQ(0, r.exit_code) << r.err;
       },
       {dos("home/docs/old-invoice.pdf"), dos("home/photos/old-photo.jpg")}, none},
      {"a folder of old files renamed",
       [&] { ASSERT_EQ(0, ::rename(at("home/photos/2019").c_str(), at("home/photos/summer-2019").c_str())); },
       {dos("home/photos/summer-2019/beach.jpg"), dos("home/photos/summer-2019/hill.jpg")}, {"photos/2019", "photos/2019/beach.jpg", "photos/2019/hill.jpg"}},
      {"a tarball with old times unpacked",
       [&] {
         auto c = testutil::run_program({"tar", "-C", at("pack"), "-cf", at("pack/t.tar"), "unpacked"});
         ASSERT_EQ(0, c.exit_code) << c.err;
         auto x = testutil::run_program({"tar", "-C", at("home/docs"), "-xf", at("pack/t.tar")});
         ASSERT_EQ(0, x.exit_code) << x.err;
       },
       {dos("home/docs/unpacked/a.txt"), dos("home/docs/unpacked/sub/b.txt")}, {"photos/2019", "photos/2019/beach.jpg", "photos/2019/hill.jpg"}},
      {"chmod 600 on two documents",
       [&] {
         ::chmod(at("home/docs/report.txt").c_str(), 0600);
         ::chmod(at("home/docs/letter.txt").c_str(), 0600);
       },
       {dos("home/docs/letter.txt"), dos("home/docs/report.txt")}, {"photos/2019", "photos/2019/beach.jpg", "photos/2019/hill.jpg"}},
      {"a hard-linked copy with old times",
       [&] {
         auto r = testutil::run_program({"cp", "-al", at("home/repo"), at("home/clone")});
         ASSERT_EQ(0, r.exit_code) << r.err;
       },
       {dos("home/clone/HEAD"), dos("home/clone/objects/12/345678"), dos("home/clone/objects/ab/cdef01")},
       {"photos/2019", "photos/2019/beach.jpg", "photos/2019/hill.jpg"}},
      {"a link pointed at another file",
       [&] { link("dotfiles/profile", "home/.bashrc"); },
       {dos("home/.bashrc")}, {"photos/2019", "photos/2019/beach.jpg", "photos/2019/hill.jpg"}},
      {"a file deleted",
       [&] { fs::remove(at("home/notes/todo.txt")); },
       none, {"photos/2019", "photos/2019/beach.jpg", "photos/2019/hill.jpg", "notes/todo.txt"}},
  };
  for (const Day& d : days) {
    SCOPED_TRACE(d.label);
    d.change();
    auto r = daily("TOMORROW");
    EXPECT_EQ(0, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8");
    // Unchanged files are not stored again.
    EXPECT_EQ(join(std::vector<std::string>(d.stored.begin(), d.stored.end())),
              join([&] { auto s = stored_last(); return std::vector<std::string>(s.begin(), s.end()); }()))
        << d.label;
    if (d.stored.empty()) {
      EXPECT_NE(std::string::npos, r.err.find("Nothing had changed; the archive was left as it was.")) << r.err;
    }
    expect_restore(d.label, d.deleted);
  }
}

TEST_F(WeekTest, ANewArchiveHoldsTheWindowAlone) {
  make_home();
  old_file("home/docs/today.txt", "written today\n", now_seconds());
  // An archive elsewhere that holds nothing of the tree changes nothing.
  auto other = zarbel({"/SINCE=80-01-01", "C:\\pack\\...\\", "C:\\out\\OTHER.LZH"});
  ASSERT_EQ(0, other.exit_code);
  auto r = zarbel({"/SINCE=YESTERDAY", "/NODELETE", "C:\\home\\...\\", "C:\\out\\NEW.LZH"});
  EXPECT_EQ(0, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8");
  EXPECT_EQ(std::set<std::string>{dos("home/docs/today.txt")}, stored_last());
  // With folder names left out the archive is no state either.
  auto n = zarbel({"/SINCE=YESTERDAY", "/NOXDIR", "/NODELETE", "C:\\home\\...\\", "C:\\out\\NEW.LZH"});
  EXPECT_EQ(0, n.exit_code) << iconv_text(n.err, "CP932", "UTF-8");
  EXPECT_EQ(std::set<std::string>{dos("home/docs/today.txt")}, stored_last());
}

TEST_F(WeekTest, ADamagedArchiveIsNoStateForWhatCouldNotBeRead) {
  make_home();
  auto full = daily("80-01-01");
  ASSERT_EQ(0, full.exit_code) << iconv_text(full.err, "CP932", "UTF-8");
  auto list = [&](const std::string& archive) {
    return run("KOLP.EXE", {"/BAT/NOHEAD/NOTRAIL/RECURSE/SINCE=TOMORROW", "/ARCHIVE=" + archive, "C:\\home\\"});
  };
  auto files_of = [](const std::string& out) {
    size_t n = 0;
    for (size_t at = 0, nl; at < out.size(); at = nl + 1) {
      nl = out.find('\n', at);
      if (nl == std::string::npos) nl = out.size();
      if (out.substr(at, nl - at).find("<DIR>") == std::string::npos && nl > at) ++n;
    }
    return n;
  };
  auto whole = list("C:\\out\\WEEK.LZH");
  EXPECT_EQ(2, whole.exit_code) << whole.err;  // nothing to take
  EXPECT_EQ(0u, files_of(whole.out)) << whole.out;
  // Cut short: the members read still count, every other file is listed.
  const std::string bytes = tree_.read("out/WEEK.LZH");
  testutil::write_file(at("out/CUT.LZH"), bytes.substr(0, bytes.size() / 2));
  auto cut = list("C:\\out\\CUT.LZH");
  EXPECT_EQ(0, cut.exit_code) << cut.err;
  EXPECT_NE(std::string::npos, cut.err.find("DAMAGED")) << cut.err;
  EXPECT_GT(files_of(cut.out), 0u);
  EXPECT_LT(files_of(cut.out), 10u);
  // Not an archive at all: every file.
  testutil::write_file(at("out/JUNK.LZH"), "no archive here\n");
  auto junk = list("C:\\out\\JUNK.LZH");
  EXPECT_EQ(0, junk.exit_code) << junk.err;
  EXPECT_EQ(10u, files_of(junk.out)) << junk.out;
  // No such file: a new archive, the dates alone decide.
  auto none = list("C:\\out\\NONE.LZH");
  EXPECT_EQ(2, none.exit_code) << none.err;
}

}  // namespace
}  // namespace e2e
