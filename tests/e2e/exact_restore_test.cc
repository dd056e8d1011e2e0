// A backup comes back exactly: every host name (whatever code page 932 can
// or cannot write), every byte, every modification time and permission bit,
// through zarbel and LHA.EXE x, while lhasa, 7zz and bsdtar still read every
// member of the same archive.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/e2e/e2e_fixture_test.h"
#include "tests/testutil/shared_fixtures.h"

namespace e2e {
namespace {

// Host names that a Linux home folder holds, each of which once broke a
// backup or a reader.
const std::vector<std::string>& odd_names() {
  static const std::vector<std::string> names = {
      "plain.txt",
      "日本語.txt",
      "表示.txt",        // cp932 second byte 0x5C
      "ソフト.doc",      // 0x5C again
      "ポスト.txt",      // cp932 second byte 0x7C
      "café.txt",        // accented letter cp932 lacks
      "😀 smile.txt",    // emoji
      "caf\xe9-latin1",  // not UTF-8 at all
      "\xff.bin",        // would read as a folder separator
      "back\\slash.txt", // a single-byte backslash
      "colon:name.txt",
      "tab\tname.txt",
      "UPPER.TXT",
      "upper.txt",       // lhasa lower-cases the one above onto this
      "a😀.txt",
      "a😁.txt",         // same stand-in shape as the one above
  };
  return names;
}

struct Entry {
  char type = '?';  // f file, d folder, l link
  unsigned mode = 0;
  int64_t mtime = 0;
  std::string content;
};
using Tree = std::map<std::string, Entry>;

// Everything below root by relative path (raw bytes), without following links.
Tree walk(const std::string& root) {
  Tree out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    Entry e;
    e.mode = st.st_mode & 07777;
    e.mtime = st.st_mtime;
    if (S_ISDIR(st.st_mode)) {
      e.type = 'd';
    } else if (S_ISREG(st.st_mode)) {
      e.type = 'f';
      e.content = testutil::read_file(it->path().string());
    } else if (S_ISLNK(st.st_mode)) {
      e.type = 'l';
      e.content = fs::read_symlink(it->path(), ec).string();
      ec.clear();
    } else {
      e.type = '?';
    }
    out[it->path().lexically_relative(root).string()] = e;
  }
  return out;
}

std::string show(const Tree& t) {
  std::string s;
  char buf[64];
  for (const auto& [k, e] : t) {
    std::snprintf(buf, sizeof buf, " %c %04o %lld %zu\n", e.type, e.mode, static_cast<long long>(e.mtime),
                  e.content.size());
    s += k + buf;
  }
  return s;
}

bool is_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

class ExactRestoreTest : public E2E {
 protected:
  // Each odd name as a file at the top and as a folder holding a file, with
  // modes a home folder has and times from the past.
  void make_tree() {
    const int64_t t0 = years_ago(3);
    int i = 0;
    for (const std::string& n : odd_names()) {
      ++i;
      tree_.write("src/" + n, "file " + n + "\n");
      ::chmod(at("src/" + n).c_str(), i % 3 == 0 ? 0755 : i % 3 == 1 ? 0600 : 0644);
      tree_.set_mtime("src/" + n, t0 + 2 * i);
    }
    // Folders beside the files: same names would clash, so a prefix.
    i = 0;
    for (const std::string& n : odd_names()) {
      ++i;
      std::string d = "src/dir " + n;
      tree_.write(d + "/inner.txt", "inside " + n + "\n");
      tree_.set_mtime(d + "/inner.txt", t0 + 100 + 2 * i);
      ::chmod(at(d).c_str(), i % 2 ? 0700 : 0750);
      tree_.set_mtime(d, t0 + 200 + 2 * i);
    }
    ::chmod(at("src").c_str(), 0755);
    tree_.set_mtime("src", t0 + 1000);
  }
};

TEST_F(ExactRestoreTest, EveryNameTimeAndModeComesBackThroughLhaX) {
  make_tree();
  auto r = zarbel({"/SINCE=80-01-01", "C:\\src\\...\\", "C:\\out\\NAMES.LZH"});
  ASSERT_EQ(0, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8") << r.out;
  tree_.mkdir("restore");
  auto x = run("LHA.EXE", {"x", "C:\\out\\NAMES.LZH"}, {}, "restore");
  ASSERT_EQ(0, x.exit_code) << x.err;
  EXPECT_EQ(show(walk(at("src"))), show(walk(at("restore/src"))));
  Tree a = walk(at("src")), b = walk(at("restore/src"));
  for (const auto& [k, e] : a) {
    auto it = b.find(k);
    ASSERT_NE(it, b.end()) << "missing after restore: " << k;
    EXPECT_EQ(e.content, it->second.content) << k;
  }
}

TEST_F(ExactRestoreTest, EveryPeerReadsEveryMemberAndBsdtarRestoresUnicodeNames) {
  for (const char* p : {"lhasa", "7zz", "bsdtar"})
    if (!testutil::have_command(p)) GTEST_SKIP() << p << " is not installed (scripts/test.sh installs it)";
  make_tree();
  auto r = zarbel({"/SINCE=80-01-01", "C:\\src\\...\\", "C:\\out\\NAMES.LZH"});
  ASSERT_EQ(0, r.exit_code) << iconv_text(r.err, "CP932", "UTF-8");
  const std::string archive = at("out/NAMES.LZH");
  const size_t files = 2 * odd_names().size();

  auto lt = peer({"lhasa", "t", archive});
  EXPECT_EQ(0, lt.exit_code) << lt.out << lt.err;
  tree_.mkdir("by-lhasa");
  auto lx = peer({"lhasa", "xq", archive}, "by-lhasa");
  EXPECT_EQ(0, lx.exit_code) << lx.err;
  size_t lhasa_files = 0;
  for (const auto& [k, e] : walk(at("by-lhasa")))
    if (e.type == 'f') ++lhasa_files;
  EXPECT_EQ(files, lhasa_files) << show(walk(at("by-lhasa")));

  auto zt = peer({"7zz", "t", archive});
  EXPECT_EQ(0, zt.exit_code) << zt.out << zt.err;
  EXPECT_NE(std::string::npos, zt.out.find("Files: " + std::to_string(files))) << zt.out;

  tree_.mkdir("by-bsdtar");
  auto bx = peer({"bsdtar", "--options", "hdrcharset=CP932", "-xf", archive}, "by-bsdtar");
  EXPECT_EQ(0, bx.exit_code) << bx.err;
  Tree got = walk(at("by-bsdtar/src"));
  for (const std::string& n : odd_names()) {
    if (!is_utf8(n)) continue;
    auto f = got.find(n);
    EXPECT_TRUE(f != got.end() && f->second.content == "file " + n + "\n") << "bsdtar lost " << n;
    EXPECT_TRUE(got.count("dir " + n + "/inner.txt")) << "bsdtar lost folder " << n;
  }
  size_t bsdtar_files = 0;
  for (const auto& [k, e] : got)
    if (e.type == 'f') ++bsdtar_files;
  EXPECT_EQ(files, bsdtar_files) << show(got);
}

// make_corpus.sh's reference tree, odd names, links and deep paths
// included, comes back whole but for what the run names as left out.
TEST_F(ExactRestoreTest, ReferenceCorpusComesBackButForWhatIsNamed) {
  ZARBEL_NEED_SHARED("tools/make_corpus.sh");
  auto made = testutil::run_program({"bash", testutil::shared_path("tools/make_corpus.sh"), at("ref")},
                                    testutil::ProgramOptions{{}, {}, false, "", 600});
  ASSERT_EQ(0, made.exit_code) << made.err;
  fs::remove_all(at("ref/large"));  // the listing benchmark's tree: nothing new here

  auto r = zarbel({"/SINCE=80-01-01", "C:\\ref\\corpus\\", "C:\\out\\CORPUS.LZH"});
  const std::string err = r.err;
  // Paths too long for the list are left out and named.
  EXPECT_EQ(1, r.exit_code) << iconv_text(err, "CP932", "UTF-8");
  tree_.mkdir("restore");
  auto x = run("LHA.EXE", {"x", "C:\\out\\CORPUS.LZH"}, {}, "restore");
  ASSERT_EQ(0, x.exit_code) << x.err;

  const std::string src = at("ref/corpus"), back = at("restore/ref/corpus");
  Tree got = walk(back);
  std::vector<std::string> unexplained;
  size_t compared = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(src).string();
    struct stat l {};
    if (::lstat(it->path().c_str(), &l) != 0) continue;
    auto g = got.find(rel);
    if (S_ISLNK(l.st_mode) && g != got.end()) {
      // A link, to a file, a folder or nothing, comes back as that link.
      ++compared;
      std::string target = fs::read_symlink(it->path(), ec).string();
      ec.clear();
      if (g->second.type != 'l') unexplained.push_back(rel + " (a link came back as no link)");
      else if (g->second.content != target) unexplained.push_back(rel + " (another link target)");
      else if (l.st_mtime != g->second.mtime) unexplained.push_back(rel + " link mtime");
      continue;
    }
    if (g == got.end()) {
      // Left out: the run must have named it, or a folder above it.
      bool named = false;
      for (fs::path p = it->path(); !named && p.string().size() > src.size(); p = p.parent_path())
        named = err.find(p.filename().string()) != std::string::npos;
      if (!named) unexplained.push_back(rel + " (missing, not named)");
      if (S_ISDIR(l.st_mode)) it.disable_recursion_pending();
      continue;
    }
    const struct stat& want = l;
    ++compared;
    std::string what;
    if (S_ISDIR(want.st_mode) != (g->second.type == 'd')) what += " type";
    if ((want.st_mode & 0777) != g->second.mode) what += " mode";
    if (want.st_mtime != g->second.mtime) what += " mtime";
    if (S_ISREG(want.st_mode) && testutil::read_file(it->path().string()) != g->second.content) what += " content";
    if (!what.empty()) unexplained.push_back(rel + what);
  }
  EXPECT_GT(compared, 10000u);
  std::string shown;
  for (size_t i = 0; i < unexplained.size() && i < 20; ++i) shown += unexplained[i] + "\n";
  EXPECT_TRUE(unexplained.empty()) << unexplained.size() << " entries differ:\n" << shown;
}

}  // namespace
}  // namespace e2e
