// The progress line on a terminal (redrawn while one large file is coded,
// never in a pipe), the closing summary line of a, x and t checked against
// what "l" says of the archive, and the one name form of "l".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/lha_test_peers.h"
#include "lzh/lzh_test_builder.h"
#include "archiver/progress.h"

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LHA_TEST_SLOW_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LHA_TEST_SLOW_BUILD 1
#endif

// Large enough that coding it on one thread takes about a second here.
#ifdef LHA_TEST_SLOW_BUILD
constexpr size_t kBigSize = 16u << 20;
constexpr int kSmallFiles = 1500;
#else
constexpr size_t kBigSize = 64u << 20;
constexpr int kSmallFiles = 4000;
#endif

// Text that packs to about half: words from a small vocabulary.
std::string big_text(size_t n) {
  static const char* const kWords[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta ", "eta ", "theta\n"};
  std::string s;
  s.reserve(n + 16);
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += kWords[(x >> 16) & 7];
    s.push_back(static_cast<char>('a' + ((x >> 8) % 26)));
  }
  s.resize(n);
  return s;
}

struct Listing {
  uint64_t original = 0, packed = 0, members = 0;
};

Listing totals_of(const std::string& list_out) {
  Listing l;
  size_t at = list_out.rfind(" member(s)");
  size_t start = list_out.rfind('\n', at);
  unsigned long long o = 0, p = 0, m = 0;
  char ratio[16];
  if (at != std::string::npos &&
      std::sscanf(list_out.c_str() + (start == std::string::npos ? 0 : start + 1), "%llu %llu %15s %llu", &o, &p,
                  ratio, &m) == 4) {
    l = {o, p, m};
  }
  return l;
}

// The summary line of a run: the last line of its standard error.
std::string summary_of(const std::string& err) {
  size_t end = err.size();
  if (end > 0 && err[end - 1] == '\n') --end;
  size_t start = err.rfind('\n', end == 0 ? 0 : end - 1);
  std::string line = err.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
  // A terminal sees the progress line cleared in front of it.
  size_t cr = line.rfind("\x1b[K");
  return cr == std::string::npos ? line : line.substr(cr + 3);
}

// What a summary must say of an archive that "l" lists as `l`.
std::string expected_counts(const Listing& l, uint64_t folders, bool adding) {
  std::string what = std::to_string(l.members - folders) + " files";
  if (folders > 0) what += folders == 1 ? " and 1 folder" : " and " + std::to_string(folders) + " folders";
  return "LHA: " + what + ", " + size_text(adding ? l.original : l.packed) + " read, " +
         size_text(adding ? l.packed : l.original);
}

// The byte counts shown by the redraws of a progress line, in order, and
// whether one was drawn while no file was done yet but some bytes were.
struct Redraws {
  std::vector<std::string> bytes;
  bool inside_first_file = false;
};

Redraws redraws_in(const std::string& err) {
  Redraws r;
  size_t at = 0;
  while ((at = err.find('\r', at)) != std::string::npos) {
    size_t end = err.find("\x1b[K", at);
    if (end == std::string::npos) break;
    std::string line = err.substr(at + 1, end - at - 1);
    at = end;
    // "LHA: 0/4001 files, 30.4 MB/270.2 MB (11%), ..."
    unsigned long long done = 0, all = 0;
    if (std::sscanf(line.c_str(), "LHA: %llu/%llu files, ", &done, &all) != 2) continue;
    size_t from = line.find(", ") + 2, slash = line.find('/', from), open = line.find(" (", slash);
    if (slash == std::string::npos || open == std::string::npos) continue;
    std::string bytes = line.substr(from, slash - from), total = line.substr(slash + 1, open - slash - 1);
    if (r.bytes.empty() || r.bytes.back() != bytes) r.bytes.push_back(bytes);
    // The folder d, stored on BIG.TXT's path, may be done before it.
    if (done <= 1 && bytes != "0 B" && bytes != total) r.inside_first_file = true;
  }
  return r;
}

testutil::ProgramResult run(const std::vector<std::string>& args, const std::string& cwd, bool terminal,
                            double* seconds = nullptr) {
  std::vector<std::string> argv{testutil::bin_path("LHA.EXE")};
  argv.insert(argv.end(), args.begin(), args.end());
  testutil::ProgramOptions o;
  o.cwd = cwd;
  o.stderr_on_terminal = terminal;
  // On a terminal one thread, so that the large file takes a while.
  if (terminal) o.env["LHA_THREADS"] = "1";
  o.env["DOSDRIVES"] = std::nullopt;
  auto start = std::chrono::steady_clock::now();
  testutil::ProgramResult r = testutil::run_program(argv, o);
  if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

TEST(ProgressLineTest, RedrawnOnATerminalWhileALargeFileIsCodedAndNeverInAPipe) {
  testutil::TempTree t;
  std::string list = "d\\BIG.TXT\n";
  t.write("w/d/BIG.TXT", big_text(kBigSize));
  for (int i = 0; i < kSmallFiles; ++i) {
    std::string name = "F" + std::to_string(i) + ".TXT";
    t.write("w/d/" + name, "small file " + std::to_string(i) + "\n");
    list += "d\\" + name + "\n";
  }
  list += "d\n";
  t.write("w/LIST.RES", list);

  double secs = 0;
  testutil::ProgramResult a = run({"a", "-x", "T", "@LIST.RES"}, t.at("w"), true, &secs);
  ASSERT_EQ(a.exit_code, 0) << summary_of(a.err);
  // Standard output is a pipe: no member lines there.
  EXPECT_EQ(a.out, "");
  Redraws d = redraws_in(a.err);
  // Four a second are drawn; at least one a second must show new bytes.
  EXPECT_GE(d.bytes.size(), std::max<size_t>(2, static_cast<size_t>(secs))) << secs << " s\n" << a.err.substr(0, 2000);
  EXPECT_TRUE(d.inside_first_file) << "no redraw while the large file was coded";

  testutil::ProgramResult l = lha_test::run_lha({"l", "T"}, t.at("w"));
  ASSERT_EQ(l.exit_code, 0);
  Listing all = totals_of(l.out);
  ASSERT_EQ(all.members, static_cast<uint64_t>(kSmallFiles) + 2) << l.out.substr(l.out.size() - 200);
  std::string said = summary_of(a.err);
  EXPECT_EQ(said.rfind(expected_counts(all, 1, true) + " written (", 0), 0u) << said;
  EXPECT_NE(said.find("; 0 left out"), std::string::npos) << said;

  // In a pipe: the summary line and nothing else.
  testutil::ProgramResult piped = run({"a", "-x", "P", "@LIST.RES"}, t.at("w"), false);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos);
  EXPECT_EQ(piped.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(piped.err.find('\n'), piped.err.size() - 1) << piped.err;
  EXPECT_EQ(summary_of(piped.err).rfind(expected_counts(all, 1, true) + " written (", 0), 0u) << piped.err;

  // Extraction shows the same line, and its summary turns read and written round.
  t.mkdir("x");
  testutil::ProgramResult x = run({"x", "..\\w\\T"}, t.at("x"), true);
  ASSERT_EQ(x.exit_code, 0) << summary_of(x.err);
  // Drawn at the start at least (this one may be over in a fraction of a second).
  EXPECT_EQ(x.err.rfind("\rLHA: ", 0), 0u) << x.err.substr(0, 2000);
  EXPECT_EQ(summary_of(x.err).rfind(expected_counts(all, 1, false) + " written (", 0), 0u) << summary_of(x.err);
  t.mkdir("y");
  testutil::ProgramResult y = run({"x", "..\\w\\T"}, t.at("y"), false);
  ASSERT_EQ(y.exit_code, 0) << y.err;
  EXPECT_EQ(y.err.find('\n'), y.err.size() - 1) << y.err;

  testutil::ProgramResult v = run({"t", "T"}, t.at("w"), false);
  ASSERT_EQ(v.exit_code, 0) << v.err;
  EXPECT_EQ(v.err.find('\n'), v.err.size() - 1) << v.err;
  std::string checked = summary_of(v.err);
  EXPECT_EQ(checked.rfind("LHA: " + std::to_string(kSmallFiles + 1) + " files and 1 folder, " +
                              size_text(all.packed) + " read, " + size_text(all.original) + " checked (", 0),
            0u)
      << checked;
  EXPECT_NE(checked.find("; 0 failed"), std::string::npos) << checked;
  // What scripts read on standard output stays as it was.
  EXPECT_NE(v.out.find(std::to_string(kSmallFiles + 2) + " member(s) tested, 0 failed"), std::string::npos) << v.out;
}

TEST(ProgressLineTest, OffWithDashN) {
  testutil::TempTree t;
  t.write("w/A.TXT", big_text(1 << 20));
  testutil::ProgramResult a = run({"a", "-n", "Q", "A.TXT"}, t.at("w"), true);
  ASSERT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(a.err.find('\r'), std::string::npos) << a.err;
  EXPECT_EQ(summary_of(a.err).rfind("LHA: 1 file, 1.0 MB read, ", 0), 0u) << a.err;
}

TEST(SummaryLineTest, NamesWhatWasLeftOut) {
  testutil::TempTree t;
  t.write("w/A.TXT", "here\n");
  testutil::ProgramResult a = run({"a", "Q", "A.TXT", "GONE.TXT"}, t.at("w"), false);
  EXPECT_EQ(a.exit_code, 1) << a.err;
  EXPECT_NE(a.err.find("GONE.TXT"), std::string::npos) << a.err;
  EXPECT_EQ(summary_of(a.err).rfind("LHA: 1 file, 5 B read, ", 0), 0u) << a.err;
  EXPECT_NE(summary_of(a.err).find("; 1 left out"), std::string::npos) << a.err;
}

// A link and a FIFO are entries like files, though a link member's method
// is the folder's -lhd-: each run's summary counts them as files.
TEST(SummaryLineTest, LinksAndFifosCountAsFiles) {
  testutil::TempTree t;
  t.write("w/d/A.TXT", "here\n");
  ASSERT_EQ(::symlink("A.TXT", t.at("w/d/L").c_str()), 0);
  ASSERT_EQ(::mkfifo(t.at("w/d/P").c_str(), 0600), 0);
  t.write("w/LIST.RES", "d\\A.TXT\nd\\L\nd\\P\n");
  testutil::ProgramResult a = run({"a", "-x", "Q", "@LIST.RES"}, t.at("w"), false);
  ASSERT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(summary_of(a.err).rfind("LHA: 3 files and 1 folder, ", 0), 0u) << a.err;
  t.mkdir("x");
  testutil::ProgramResult x = run({"x", "..\\w\\Q"}, t.at("x"), false);
  ASSERT_EQ(x.exit_code, 0) << x.err;
  EXPECT_EQ(summary_of(x.err).rfind("LHA: 3 files and 1 folder, ", 0), 0u) << x.err;
  testutil::ProgramResult v = run({"t", "Q"}, t.at("w"), false);
  ASSERT_EQ(v.exit_code, 0) << v.err;
  EXPECT_EQ(summary_of(v.err).rfind("LHA: 3 files and 1 folder, ", 0), 0u) << v.err;
}

// Old writers store "DIR\NAME"; ours carry the exact host name beside the
// stand-in. "l" shows both the way "x" would make them here.
TEST(ListFormTest, EveryNameInTheHostFormAndTheDosFormOnAsking) {
  testutil::TempTree t;
  lzh_test::Level2 plain;
  plain.exts = {lzh_test::ext(0x01, "A.TXT"), lzh_test::ext(0x02, std::string("HOME\xff") + "DOCS\xff")};
  plain.data = "plain\n";
  lzh_test::Level2 wide;
  wide.exts = {lzh_test::ext(0x01, "party {U1F389}.txt"), lzh_test::ext(0x02, std::string("home\xff") + "docs\xff"),
               lzh_test::ext(0x44, lzh_test::utf16(u"party \U0001F389.txt"))};
  wide.data = "wide\n";
  testutil::write_file(t.at("N.LZH"), lzh_test::level2(plain) + lzh_test::level2(wide) + '\0');

  testutil::ProgramResult l = lha_test::run_lha({"l", "N.LZH"}, t.path());
  ASSERT_EQ(l.exit_code, 0) << l.err;
  EXPECT_NE(l.out.find("as on this host, '/' between folders"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find(" HOME/DOCS/A.TXT\n"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find(" home/docs/party \xF0\x9F\x8E\x89.txt\n"), std::string::npos) << l.out;
  EXPECT_EQ(l.out.find('\\'), std::string::npos) << l.out;

  testutil::ProgramResult v = lha_test::run_lha({"l", "-v", "N.LZH"}, t.path());
  ASSERT_EQ(v.exit_code, 0) << v.err;
  EXPECT_NE(v.out.find("(DOS: name as stored)"), std::string::npos) << v.out;
  EXPECT_NE(v.out.find(" HOME/DOCS/A.TXT  (DOS: HOME\\DOCS\\A.TXT)\n"), std::string::npos) << v.out;
  EXPECT_NE(v.out.find(" home/docs/party \xF0\x9F\x8E\x89.txt  (DOS: home\\docs\\party {U1F389}.txt)\n"),
            std::string::npos)
      << v.out;
}

}  // namespace
