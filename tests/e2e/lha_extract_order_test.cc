// Extraction makes many small files at once, yet the tree and the messages
// must come out as if each member were made in turn: a later member of a
// name wins, a file made earlier stands in the way of a later folder, and
// every line is said in member order, whatever the thread count.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/lha_test_peers.h"
#include "lzh/lzh_test_builder.h"

namespace {

using lzh_test::ext;
using lzh_test::Level2;

Level2 member(const std::string& name, const std::string& data, const std::string& dir = "",
              std::vector<std::string> more = {}) {
  Level2 m;
  m.exts.push_back(ext(0x01, name));
  if (!dir.empty()) m.exts.push_back(ext(0x02, dir));
  for (std::string& e : more) m.exts.push_back(std::move(e));
  m.data = data;
  return m;
}

TEST(ExtractOrderTest, SameTreeAndMessagesOnEveryThreadCount) {
  testutil::TempTree t;
  std::vector<Level2> members;
  std::map<std::string, std::string> want;
  for (int i = 0; i < 300; ++i) {
    std::string name = "f" + std::to_string(i % 120);
    std::string data = "v" + std::to_string(i) + "\n";
    members.push_back(member(name, data, "d\xff"));
    want["d/" + name] = data;   // the last of each name wins
    if (i == 150) members.push_back(member("victim", "evil\n", "", {ext(0x5A, "ZB1../victim")}));
    if (i == 200) {
      members.push_back(member("x", "a file\n", "d\xff"));
      members.push_back(member("inner", "no room\n", "d\xffx\xff"));
      want["d/x"] = "a file\n";
    }
  }
  members.push_back(member("top", "last\n"));
  want["d/"] = "";
  want["top"] = "last\n";
  std::string bytes;
  for (const Level2& m : members) bytes += lzh_test::level2(m);
  testutil::write_file(t.at("O.LZH"), bytes + '\0');

  std::vector<testutil::ProgramResult> runs;
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(threads);
    std::string dir = std::string("out") + threads;
    t.mkdir(dir);
    testutil::ProgramResult x = lha_test::run_lha({"x", t.at("O.LZH")}, t.at(dir), {{"LHA_THREADS", threads}});
    EXPECT_EQ(x.exit_code, 1) << x.err;
    EXPECT_EQ(lha_test::read_tree(t.at(dir)), want);
    EXPECT_NE(x.err.find("victim"), std::string::npos) << x.err;
    EXPECT_NE(x.err.find("inner"), std::string::npos) << x.err;
    runs.push_back(x);
  }
  EXPECT_EQ(runs[0].out, runs[1].out);
  EXPECT_EQ(lha_test::without_summary(runs[0].err), lha_test::without_summary(runs[1].err));
}

}  // namespace
