// Restoring what an archive holds exactly: host names carried beside the
// code page 932 stand-ins (raw bytes or UTF-16), stored Unix permissions,
// folder times, the shapes older writers left; and never writing outside
// the target while another process swaps its folders for links.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/lha_test_peers.h"
#include "lzh/lzh_test_builder.h"

namespace {

using lzh_test::ext;
using lzh_test::Level2;
using lzh_test::utf16;

// The 0x01 extension holds the name and 0x02 the folder, whose parts end in \xff as in "RO\xff".
// The entries of more follow in the order given; they are taken by value so that they can be moved
// into the member.
Level2 member(const std::string& name, const std::string& data, std::vector<std::string> more = {},
              const std::string& dir = "") {
  Level2 m;
  m.exts.push_back(ext(0x01, name));
  if (!dir.empty()) m.exts.push_back(ext(0x02, dir));
  for (std::string& e : more) m.exts.push_back(std::move(e));
  m.data = data;
  return m;
}

// The name stays empty and the whole path goes into the folder extension; the method -lhd- marks
// the member as a folder.
Level2 folder(const std::string& dir, std::vector<std::string> more = {}) {
  Level2 m = member("", "", std::move(more), dir);
  m.method = "-lhd-";
  return m;
}

// The path replaces both name and folder: a member "raw_.bin" in "dir_\xff" is expected back under
// the raw path alone.
std::string raw_path(const std::string& p) { return ext(0x5A, std::string("ZB1") + p); }
// The value is a full Unix mode in 16 bits, file type included: 0100754 is a plain file, 040555 a
// folder, 0120777 a link.
std::string mode(uint32_t m) { return ext(0x50, lzh_test::u16le(m)); }

// The zero byte after the last member is the archive's end mark.
std::string archive(const std::vector<Level2>& members) {
  std::string a;
  for (const Level2& m : members) a += lzh_test::level2(m);
  return a + '\0';
}

// target and outside lie side by side and LHA.EXE runs inside target, so "../outside/victim" in an
// archive points exactly at the file that must survive.
struct Tree {
  testutil::TempTree t;
  Tree() {
    t.mkdir("target");
    t.mkdir("outside");
    t.write("outside/victim", "precious\n");
  }
  // Each call replaces R.LZH, so a Tree holds one archive at a time.
  std::string put(const std::vector<Level2>& members) {
    testutil::write_file(t.at("R.LZH"), archive(members));
    return t.at("R.LZH");
  }
  testutil::ProgramResult run(const char* cmd) { return lha_test::run_lha({cmd, t.at("R.LZH")}, t.at("target")); }
  std::map<std::string, std::string> target() { return lha_test::read_tree(t.at("target")); }
  std::map<std::string, std::string> outside() { return lha_test::read_tree(t.at("outside")); }
};

// Tests compare the whole map, so an added file is caught as well as a changed or deleted victim.
const std::map<std::string, std::string> kOutside = {{"victim", "precious\n"}};

// lstat looks at the entry itself, not at what a link points to. The mask 07777 keeps setuid,
// setgid and sticky, so one of these restored by mistake shows up in the comparison.
uint32_t perms_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(RestoreTest, ExactNamesComeBackByteForByte) {
  Tree tr;
  const std::string& page = lzh_test::cp932_page();
  tr.put({
      member("______.txt", "utf16\n", {ext(0x46, page), ext(0x44, utf16(u"日本.txt")), ext(0x45, utf16(u"資料\xFFFF"))}),
      member("raw_.bin", "raw\n", {raw_path("dir\x80/raw\xff\xfe.bin")}, "dir_\xff"),
      member("colon:name.txt", "colon\n"),
      member("\x93\xfa\x96\x7b.txt", "cp932\n"),
      // Broken UTF-16: the stand-in is used, nothing crashes or escapes.
      member("stand-in.txt", "lone\n", {ext(0x44, utf16(u"\xD800../x"))}),
  });
  // "______.txt" and "raw_.bin" must not appear, since their exact names replace them. The folder
  // 資料 comes from the 0x45 extension alone, where \xFFFF ends a folder part. The bytes 93 FA 96 7B
  // are 日本 in code page 932.
  const std::map<std::string, std::string> want = {
      {"資料/", ""},          {"資料/日本.txt", "utf16\n"},   {"dir\x80/", ""},     {"dir\x80/raw\xff\xfe.bin", "raw\n"},
      {"colon:name.txt", "colon\n"}, {"日本.txt", "cp932\n"}, {"stand-in.txt", "lone\n"}};
  testutil::ProgramResult x = tr.run("x");
  EXPECT_EQ(x.exit_code, 0) << x.err;
  EXPECT_EQ(tr.target(), want);

  testutil::ProgramResult l = tr.run("l");
  EXPECT_EQ(l.exit_code, 0) << l.err;
  for (const char* shown : {"資料/日本.txt", "dir\x80/raw\xff\xfe.bin", "colon:name.txt"}) {
    EXPECT_NE(l.out.find(shown), std::string::npos) << shown << "\n" << l.out;
  }

  // The files of x must be gone, or the comparison after e would find the folders too.
  std::error_code ec;
  lha_test::fs::remove_all(tr.t.at("target"), ec);
  tr.t.mkdir("target");
  testutil::ProgramResult e = tr.run("e");
  EXPECT_EQ(e.exit_code, 0) << e.err;
  // Without folders the first and fourth members both become 日本.txt, and the later one in the
  // archive wins: "cp932\n".
  EXPECT_EQ(tr.target(), (std::map<std::string, std::string>{{"日本.txt", "cp932\n"},
                                                             {"raw\xff\xfe.bin", "raw\n"},
                                                             {"colon:name.txt", "colon\n"},
                                                             {"stand-in.txt", "lone\n"}}));
}

TEST(RestoreTest, ExactNamesThatClimbOutAreRefused) {
  struct Row {
    const char* label;
    std::string ext_bytes;
    // True expects exit code 1, false expects 0; in both cases the outside folder must stay as it
    // was.
    bool refused;
  } rows[] = {
      {"raw dot-dot", raw_path("../outside/victim"), true},
      {"raw deep dot-dot", raw_path("a/../../outside/victim"), true},
      {"UTF-16 dot-dot", ext(0x44, utf16(u"..\\outside\\victim")), true},
      {"UTF-16 folder dot-dot", ext(0x45, utf16(u"..\xFFFF..\xFFFF")), true},
      {"raw name like a drive: a Linux folder C: inside", raw_path("C:/victim"), false},
      {"raw control character", raw_path("a\x1b[2J"), true},
      {"raw NUL", raw_path(std::string("a\0b", 3)), true},
      {"raw rooted", raw_path("/outside/victim"), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Tree tr;
    // The good member comes second, so finding it shows that a refusal does not end the run.
    tr.put({member("victim", "evil\n", {r.ext_bytes}), member("fine.txt", "fine\n")});
    for (const char* cmd : {"x", "e"}) {
      testutil::ProgramResult x = tr.run(cmd);
      EXPECT_EQ(x.signal, 0);
      EXPECT_EQ(x.exit_code, r.refused ? 1 : 0) << x.err;
      // The row with a control character has an escape byte in its name, which must not reach the
      // terminal raw through an error message.
      EXPECT_EQ(x.err.find('\x1b'), std::string::npos);
      EXPECT_EQ(tr.outside(), kOutside);
      EXPECT_EQ(tr.t.read("target/fine.txt"), "fine\n");
    }
  }
}

// Runs LHA.EXE through sh so that the umask (and, for root, a plain user)
// can be chosen.
testutil::ProgramResult run_with_umask(const std::string& umask, bool as_user, const std::string& archive,
                                       const std::string& cwd) {
  // The shell sets the umask and exec then puts the program in its place, so the umask is
  // inherited and the exit code is the program's own.
  std::string cmd = "umask " + umask + "; exec ";
  if (as_user) cmd += "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  // The single quotes keep spaces in the paths together; neither path may hold a single quote
  // itself.
  cmd += "'" + testutil::bin_path("LHA.EXE") + "' x '" + archive + "'";
  return lha_test::run_in({"/bin/sh", "-c", cmd}, cwd);
}

TEST(RestoreTest, StoredPermissionsAndFolderTimes) {
  Tree tr;
  // The folder has no write permission and comes before the file that goes into it. For a plain
  // user its mode can therefore take effect only after that file is written, and its time has to
  // be set late as well.
  Level2 ro = folder("RO\xff", {mode(040555)});
  ro.mtime = 1500000000;
  Level2 setid = member("SETID", "s\n", {mode(0106755)}, "RO\xff");
  Level2 exec = member("RUN.SH", "#!/bin/sh\n", {mode(0100754)});
  Level2 plain = member("PLAIN.TXT", "no mode\n");
  Level2 all = member("ALL", "all\n", {mode(0100777)});
  tr.put({ro, setid, exec, plain, all});

  // The umasks tell the two rules apart. As root under 077, ALL keeps its stored 0777 while
  // PLAIN.TXT drops from 0644 to 0600. As a user under 027, 0754 becomes 0750, 0555 becomes 0550
  // and 0644 becomes 0640.
  struct Run {
    const char* label;
    bool as_user;
    std::map<std::string, uint32_t> want;
  } runs[] = {
      // Root restores the stored bits (less setuid, setgid and sticky).
      // A member without a mode gets what it always got: 0644 under the umask.
      {"as root", false, {{"RO", 0555}, {"RO/SETID", 0755}, {"RUN.SH", 0754}, {"PLAIN.TXT", 0600}, {"ALL", 0777}}},
      // Anyone else gets the stored bits under the umask.
      {"as a user", true, {{"RO", 0550}, {"RO/SETID", 0750}, {"RUN.SH", 0750}, {"PLAIN.TXT", 0640}, {"ALL", 0750}}},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.label);
    // Changing to another user takes root and setpriv; without them this row is passed over and
    // the first one still counts.
    if (r.as_user && (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)) continue;
    std::string target = tr.t.at(std::string("m-") + (r.as_user ? "user" : "root"));
    // mkdir wants a path relative to the temporary tree, so the root and the slash after it are
    // cut off.
    tr.t.mkdir(target.substr(tr.t.path().size() + 1));
    // The other user has to pass through the temporary folder, read the archive and create files
    // in the target.
    if (r.as_user) {
      ::chmod(tr.t.path().c_str(), 0755);
      ::chmod(tr.t.at("R.LZH").c_str(), 0644);
      ::chown(target.c_str(), 65534, 65534);
    }
    testutil::ProgramResult x = run_with_umask(r.as_user ? "027" : "077", r.as_user, tr.t.at("R.LZH"), target);
    EXPECT_EQ(x.exit_code, 0) << x.out << x.err;
    for (const auto& [name, bits] : r.want) {
      EXPECT_EQ(perms_of(target + "/" + name), bits) << name;
    }
    struct stat st;
    ASSERT_EQ(::stat((target + "/RO").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1500000000);  // set after its file was written
    EXPECT_EQ(testutil::read_file(target + "/RO/SETID"), "s\n");
    ::chmod((target + "/RO").c_str(), 0755);  // so that the tree can be removed
  }
}

TEST(RestoreTest, ShapesOlderWritersLeft) {
  Tree tr;
  // A link by its Unix mode without a target, whatever its method.
  Level2 no_target = member("LINK", "", {mode(0120777)});
  Level2 no_target_dir = folder("DLINK\xff", {mode(0120777)});
  // A -lh0- member named with a trailing backslash is a folder.
  Level2 dir_by_name = member("OLD\\", "");
  std::string a = lzh_test::level2(no_target) + lzh_test::level2(no_target_dir) + lzh_test::level2(dir_by_name) +
                  lzh_test::level2(member("OLD\\IN.TXT", "inside\n"));
  // A level-0 header without the data CRC (length 20 + name).
  const std::string name = "NOCRC.TXT", data = "old writer\n";
  // h0 leaves out the two leading bytes, size and checksum, which are put in front once the rest
  // is known. Each 32-bit size is written as a low and a high half, and both sizes are equal
  // because -lh0- stores data unpacked.
  std::string h0 = "-lh0-";
  h0 += lzh_test::u16le(static_cast<uint32_t>(data.size())) + lzh_test::u16le(0);
  h0 += lzh_test::u16le(static_cast<uint32_t>(data.size())) + lzh_test::u16le(0);
  // The DOS time is 0 and the date packs year since 1980, month and day: 45, 1, 1 is 1 January
  // 2025.
  h0 += lzh_test::u16le(0) + lzh_test::u16le((45u << 9) | (1u << 5) | 1u);
  h0 += '\x20';
  h0 += '\0';
  h0 += static_cast<char>(name.size());
  h0 += name;
  unsigned sum = 0;
  for (unsigned char c : h0) sum += c;
  // The size byte is 5 + 4 + 4 + 2 + 2 + 1 + 1 + 1 + 9 = 29, which is 20 plus the name; two CRC
  // bytes would make it 31. The checksum is the low byte of the sum over h0.
  a += std::string(1, static_cast<char>(h0.size())) + static_cast<char>(sum & 0xFF) + h0 + data;
  testutil::write_file(tr.t.at("R.LZH"), a + '\0');

  testutil::ProgramResult x = tr.run("x");
  EXPECT_EQ(x.exit_code, 1) << x.err;
  EXPECT_NE(x.err.find("LINK: symbolic link without a target"), std::string::npos) << x.err;
  EXPECT_NE(x.err.find("DLINK"), std::string::npos) << x.err;
  // Both links leave nothing behind, yet the members after them are still extracted.
  EXPECT_EQ(tr.target(), (std::map<std::string, std::string>{
                             {"OLD/", ""}, {"OLD/IN.TXT", "inside\n"}, {"NOCRC.TXT", "old writer\n"}}));
  // t fails what x refuses, naming each.
  testutil::ProgramResult t = tr.run("t");
  EXPECT_EQ(t.exit_code, 1) << t.err;
  EXPECT_NE(t.out.find("5 member(s) tested, 2 failed"), std::string::npos) << t.out;
  EXPECT_NE(t.err.find("LINK: symbolic link without a target"), std::string::npos) << t.err;
  EXPECT_NE(t.err.find("DLINK\\: symbolic link without a target"), std::string::npos) << t.err;
}

// Another process keeps swapping a folder of the target for a link to a
// folder outside while LHA.EXE extracts into it: nothing may land outside.
TEST(RestoreTest, FolderSwappedForALinkDuringExtraction) {
  constexpr int kTrials = 20;
  constexpr int kFiles = 300;
  Tree tr;
  std::vector<Level2> members;
  for (int i = 0; i < kFiles; ++i) {
    members.push_back(member("F" + std::to_string(i) + ".TXT", "file " + std::to_string(i) + "\n", {}, "SUB\xff"));
  }
  tr.put(members);
  // The paths are built before the fork, so the child can go on with plain system calls.
  const std::string sub = tr.t.at("target/SUB");
  const std::string aside = tr.t.at("target/SUB.real");
  const std::string outside = tr.t.at("outside");
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    std::error_code ec;
    // This also clears a link or a SUB.real left when the swapper was killed halfway; remove_all
    // deletes a link without following it.
    lha_test::fs::remove_all(tr.t.at("target"), ec);
    tr.t.mkdir("target/SUB");
    pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
      // The child never leaves this loop, so it cannot run on into the rest of the test; the
      // parent ends it with SIGKILL.
      for (;;) {
        if (::rename(sub.c_str(), aside.c_str()) == 0) {
          ::symlink(outside.c_str(), sub.c_str());
          ::sched_yield();
          ::unlink(sub.c_str());
          ::rename(aside.c_str(), sub.c_str());
        }
        ::sched_yield();
      }
    }
    testutil::ProgramResult x = tr.run("x");
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    // The exit code is not checked, because how many files meet the link depends on timing.
    EXPECT_EQ(x.signal, 0);
    EXPECT_EQ(tr.outside(), kOutside) << x.err;
    // Whatever landed inside is whole.
    for (const auto& [k, v] : tr.target()) {
      // Keys ending in / are folders and those ending in @ are links, such as one left by the last
      // swap; neither has file content to compare.
      if (k.back() == '/' || k.back() == '@') continue;
      std::string base = k.substr(k.rfind('/') + 1);
      // Five characters go, the F and ".TXT": "F12.TXT" has 7, so 2 remain from position 1, "12",
      // and the content must be "file 12\n".
      std::string n = base.substr(1, base.size() - 5);
      EXPECT_EQ(v, "file " + n + "\n") << k;
    }
  }
}

}  // namespace

// "*.*" takes every member, as on DOS: a name without a dot has an empty
// extension. A set selects by one character.
TEST(RestoreTest, StarDotStarExtractsMembersWithoutExtension) {
  Tree tr;
  tr.put({member("README", "r\n"), member("notes.txt", "n\n"), member("Makefile", "m\n", {}, "src"),
          member("b.c", "b\n")});
  testutil::ProgramResult x = lha_test::run_lha({"x", tr.t.at("R.LZH"), "*.*"}, tr.t.at("target"));
  EXPECT_EQ(x.exit_code, 0) << x.err;
  EXPECT_EQ(tr.target(), (std::map<std::string, std::string>{{"README", "r\n"},
                                                             {"notes.txt", "n\n"},
                                                             {"src/", ""},
                                                             {"src/Makefile", "m\n"},
                                                             {"b.c", "b\n"}}));

  std::error_code ec;
  lha_test::fs::remove_all(tr.t.at("target"), ec);
  tr.t.mkdir("target");
  testutil::ProgramResult e = lha_test::run_lha({"e", tr.t.at("R.LZH"), "[a-m]*"}, tr.t.at("target"));
  EXPECT_EQ(e.exit_code, 0) << e.err;
  // README and notes.txt begin beyond m. Makefile matches although the set is in small letters,
  // and e drops its folder src.
  EXPECT_EQ(tr.target(), (std::map<std::string, std::string>{{"Makefile", "m\n"}, {"b.c", "b\n"}}));
}
