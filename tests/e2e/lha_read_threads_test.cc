// x, e and t read members on several threads, yet what the user sees must
// be what one thread gives: the member lines on a terminal, byte for byte
// and in archive order, the warnings, the exit code and the tree (a later
// member of a name wins, a member below a link member is refused, a
// damaged member leaves no file, folders get their times last). The
// archive mixes what the pool takes (small and large loaded members) with
// what it must not (links, FIFOs, folders, a member too large to load).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lzh/lzh_test_builder.h"
#include "tests/e2e/lha_test_peers.h"

namespace {

namespace fs = std::filesystem;
using lzh_test::ext;
using lzh_test::Level2;

struct TermRun {
  int exit_code = -1;
  std::string out;   // as the terminal got it
  std::string err;
};

// Runs LHA.EXE with standard output on a pseudo-terminal, so that the
// member lines are printed; standard error goes to a file.
TermRun run_on_terminal(const std::vector<std::string>& args, const std::string& cwd, const std::string& threads,
                    const std::string& err_file) {
  TermRun r;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return r;
  const std::string slave = ::ptsname(master);
  const std::string lha = testutil::bin_path("LHA.EXE");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int s = ::open(slave.c_str(), O_RDWR);
    int e = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (s < 0 || e < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(s, 1);
    ::dup2(e, 2);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::setenv("LHA_THREADS", threads.c_str(), 1);
    ::unsetenv("DOSDRIVES");
    std::vector<char*> argv{const_cast<char*>(lha.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(lha.c_str(), argv.data());
    ::_exit(127);
  }
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;   // EIO once the child and its terminal are gone
    r.out.append(buf, static_cast<size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = testutil::read_file(err_file);
  return r;
}

// Everything a restore must give back: kind, content or target, mode, time.
std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string p = it->path().string();
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) continue;
    std::string v = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtime) + " ";
    if (S_ISLNK(st.st_mode)) v += fs::read_symlink(it->path()).string();
    else if (S_ISREG(st.st_mode)) v += testutil::read_file(p);
    out[it->path().lexically_relative(root).string()] = v;
  }
  return out;
}

std::string content_of(const std::string& v) { return v.substr(v.find(' ', v.find(' ') + 1) + 1); }

// Bytes no coder shrinks much, so that a member stays too large to load.
std::string noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 23);
  }
  return s;
}

Level2 member(const std::string& name, const std::string& data, const std::string& dir = "") {
  Level2 m;
  m.exts.push_back(ext(0x01, name));
  if (!dir.empty()) m.exts.push_back(ext(0x02, dir));
  m.data = data;
  return m;
}

// A member whose data no longer matches its CRC.
std::string damaged(const std::string& name, const std::string& data, const std::string& dir) {
  std::string b = lzh_test::level2(member(name, data, dir));
  b[b.size() - data.size() / 2] ^= 0x5A;
  return b;
}

// An archive written by LHA.EXE itself, without its end mark.
std::string archive_of(testutil::TempTree& t, const std::string& tree, const std::string& name) {
  testutil::ProgramResult a = lha_test::run_lha({"a", "-rxn", "../" + name, "top"}, t.at(tree));
  EXPECT_LE(a.exit_code, 1) << a.err;
  std::string b = testutil::read_file(t.at(name));
  EXPECT_FALSE(b.empty());
  if (!b.empty() && b.back() == '\0') b.pop_back();
  return b;
}

class ReadThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // First tree: many small files in many folders, a link, a FIFO, a file
    // of 3 MB (loaded, decoded into its file) and one of 17 MB of noise
    // (too large to load).
    for (int d = 0; d < 12; ++d) {
      for (int f = 0; f < 40; ++f) {
        t_.write("one/top/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt",
                 "first " + std::to_string(d * 100 + f) + "\n" + std::string(f * 37, 'a' + d % 26));
      }
      ::chmod(t_.at("one/top/d" + std::to_string(d) + "/f1.txt").c_str(), 0600);
      t_.set_mtime("one/top/d" + std::to_string(d), 1500000000 + d);
    }
    t_.write("one/top/big/three.bin", std::string(3 << 20, 'x') + "end");
    t_.write("one/top/big/noise.bin", noise(17 << 20, 7));
    EXPECT_EQ(::symlink("d1", t_.at("one/top/lnk").c_str()), 0);
    EXPECT_EQ(::mkfifo(t_.at("one/top/pipe").c_str(), 0640), 0);
    std::string bytes = archive_of(t_, "one", "ONE.LZH");
    // In the middle: a damaged small member and a damaged large one, a
    // member below the link, and a file where a folder comes later.
    bytes += damaged("bad.txt", "damaged small member\n", "top\xff" "d3\xff");
    bytes += damaged("bad.bin", std::string(2 << 20, 'q'), "top\xff" "d4\xff");
    bytes += lzh_test::level2(member("inner.txt", "through the link\n", "top\xff" "lnk\xff"));
    bytes += lzh_test::level2(member("blocker", "a file\n", "top\xff" "d5\xff"));
    bytes += lzh_test::level2(member("x.txt", "no room\n", "top\xff" "d5\xff" "blocker\xff"));
    // Second tree: the same names again with other contents (they win),
    // fewer files, and a file where the first tree has a folder.
    for (int d = 0; d < 12; d += 2) {
      for (int f = 0; f < 40; f += 3) {
        t_.write("two/top/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt", "second " + std::to_string(f));
      }
    }
    t_.write("two/top/d7", "now a file\n");
    bytes += archive_of(t_, "two", "TWO.LZH");
    whole_ = bytes + '\0';
    testutil::write_file(t_.at("ALL.LZH"), whole_);
    // Cut inside the second part: the walk breaks there.
    testutil::write_file(t_.at("CUT.LZH"), whole_.substr(0, whole_.size() - 2000));
  }

  testutil::TempTree t_;
  std::string whole_;
};

TEST_F(ReadThreadsTest, ExtractionGivesOneThreadsLinesAndTree) {
  for (const char* archive : {"ALL.LZH", "CUT.LZH"}) {
    for (const char* cmd : {"x", "e"}) {
      SCOPED_TRACE(std::string(archive) + " " + cmd);
      std::vector<TermRun> runs;
      std::vector<std::map<std::string, std::string>> trees;
      for (const char* threads : {"1", "2", "8"}) {
        const std::string dir = std::string("out") + cmd + archive + threads;
        t_.mkdir(dir);
        runs.push_back(run_on_terminal({cmd, "../" + std::string(archive)}, t_.at(dir), threads, t_.at(dir + ".err")));
        trees.push_back(tree_of(t_.at(dir)));
        EXPECT_EQ(runs.back().exit_code, 1) << runs.back().err;
      }
      const TermRun& one = runs[0];
      EXPECT_NE(one.out.find("f39.txt"), std::string::npos) << one.out;
      EXPECT_NE(one.err.find("bad.txt"), std::string::npos) << one.err;
      EXPECT_NE(one.err.find("bad.bin"), std::string::npos) << one.err;
      if (std::string(cmd) == "x") {
        EXPECT_NE(one.err.find("inner.txt"), std::string::npos) << one.err;
        EXPECT_NE(one.err.find("x.txt"), std::string::npos) << one.err;
        const std::map<std::string, std::string>& tree = trees[0];
        EXPECT_EQ(tree.count("top/d3/bad.txt"), 0u);
        EXPECT_EQ(tree.count("top/d4/bad.bin"), 0u);
        EXPECT_EQ(tree.count("top/d1/inner.txt"), 0u);
        ASSERT_EQ(tree.count("top/lnk"), 1u);
        EXPECT_TRUE(S_ISLNK(static_cast<mode_t>(std::stoul(tree.at("top/lnk")))));
        ASSERT_EQ(tree.count("top/pipe"), 1u);
        EXPECT_TRUE(S_ISFIFO(static_cast<mode_t>(std::stoul(tree.at("top/pipe")))));
        if (std::string(archive) == "ALL.LZH") {
          EXPECT_EQ(content_of(tree.at("top/d0/f3.txt")), "second 3");
          EXPECT_EQ(content_of(tree.at("top/d1/f1.txt")).substr(0, 10), "first 101\n");
          // The file of the second part finds the folder in its way.
          EXPECT_TRUE(S_ISDIR(static_cast<mode_t>(std::stoul(tree.at("top/d7")))));
          ASSERT_EQ(tree.count("top/big/noise.bin"), 1u);
          EXPECT_EQ(content_of(tree.at("top/big/noise.bin")), noise(17 << 20, 7));
        }
      }
      for (size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].exit_code, one.exit_code);
        EXPECT_EQ(runs[i].out, one.out);
        EXPECT_EQ(lha_test::without_summary(runs[i].err), lha_test::without_summary(one.err));
        EXPECT_TRUE(trees[i] == trees[0]);
      }
    }
  }
}

TEST_F(ReadThreadsTest, TestSaysWhatOneThreadSays) {
  for (const char* archive : {"ALL.LZH", "CUT.LZH"}) {
    SCOPED_TRACE(archive);
    std::vector<TermRun> runs;
    for (const char* threads : {"1", "2", "8"}) {
      runs.push_back(run_on_terminal({"t", archive}, t_.path(), threads, t_.at(std::string("t.err") + threads)));
      EXPECT_EQ(runs.back().exit_code, 1) << runs.back().err;
    }
    EXPECT_NE(runs[0].err.find("bad.bin"), std::string::npos) << runs[0].err;
    EXPECT_NE(runs[0].out.find("member(s) tested"), std::string::npos) << runs[0].out;
    for (size_t i = 1; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].out, runs[0].out);
      EXPECT_EQ(lha_test::without_summary(runs[i].err), lha_test::without_summary(runs[0].err));
    }
  }
}

}  // namespace
