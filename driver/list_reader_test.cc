/*
 * Checks the parsing of the left-out count on single strings, and ListReader on real list files.
 * The fixture maps C: to a temporary tree, and read_all writes a list there, reads it to its end
 * and turns each result into a tagged string, so a whole run is compared in one step.
 */
#include "driver/list_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dosview/drives.h"
#include "tests/testutil/temp_tree.h"
#include "platform/host_posix.h"
#include "tests/testutil/drive_map.h"

namespace {

struct LeftOutCase {
  const char* line;
  // -1 is free for this, as the parser accepts digits only and never returns a negative number.
  long expected;  // -1: no count
};

TEST(ParseLeftOut, Table) {
  // A trailing \r passes because it counts as a blank. The row of nines is refused at its tenth
  // digit, when the value so far, 999999999, is above the parser's bound of 100000000.
  const LeftOutCase cases[] = {
      {"# left out: 0", 0},       {"# left out: 17", 17},   {"  # left out: 3  ", 3},
      {"# left out: 3\r", 3},     {"# left out:", -1},      {"# left out: x", -1},
      {"# left out: 3 files", -1}, {"#left out: 3", -1},     {"# LEFT OUT: 3", -1},
      {"C:\\# left out: 3", -1},  {"# left out: 99999999999999999999", -1},
  };
  for (const LeftOutCase& c : cases) {
    std::optional<long> n = parse_left_out(c.line);
    EXPECT_EQ(n.value_or(-1), c.expected) << c.line;
  }
}

class ListReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { testutil::map_drives("C=" + t_.path(), t_.path()); }
  // The map outlives the fixture, so it must not go on pointing into a tree that is removed.
  void TearDown() override { testutil::map_drives("C=/", "/"); }

  // Every line until the end, each tagged with what came back.
  std::vector<std::string> read_all(const std::string& content, ListReader* reader) {
    t_.write("LIST.DAT", content);
    // open closes the previous list and clears its count, which lets one reader serve several
    // calls.
    EXPECT_TRUE(reader->open(posix_host(), "C:\\LIST.DAT"));
    std::vector<std::string> out;
    std::string line;
    for (;;) {
      ListLine kind = reader->next(&line);
      if (kind == ListLine::kEnd) break;
      if (kind == ListLine::kReadError) {
        out.push_back("error");
        break;
      }
      // Long lines are shown by length only, which keeps the expected values and the failure
      // output readable.
      std::string shown = line.size() > 20 ? std::to_string(line.size()) + " bytes" : line;
      out.push_back((kind == ListLine::kEntry ? "entry:" : "long:") + shown);
      if (kind == ListLine::kTooLong) break;
    }
    return out;
  }

  testutil::TempTree t_;
};

TEST_F(ListReaderTest, EntriesCommentsAndBlankLines) {
  ListReader r;
  auto got = read_all("A\r\n\n   \n  # a comment\n  B  \t\n# left out: 4\nC", &r);
  EXPECT_EQ(got, (std::vector<std::string>{"entry:A", "entry:  B", "entry:C"}));
  // The count is known only once reading has passed its comment line, so it is asked for after the
  // end.
  EXPECT_EQ(r.left_out().value_or(-1), 4);
}

TEST_F(ListReaderTest, LengthIsJudgedAfterTrimming) {
  const std::string p255(255, 'P');
  ListReader r;
  // The blanks go far beyond what the reader keeps of a line, yet the entry is valid because only
  // blanks were dropped. Getting B next shows that the whole long line was consumed.
  EXPECT_EQ(read_all(p255 + std::string(20000, ' ') + "\nB\n", &r),
            (std::vector<std::string>{"entry:255 bytes", "entry:B"}));
  EXPECT_EQ(read_all(p255 + "Q\n", &r), (std::vector<std::string>{"long:256 bytes"}));
  // Text far past the blanks, beyond what is kept of the line.
  EXPECT_EQ(read_all(p255 + std::string(20000, ' ') + "Q\n", &r).at(0).substr(0, 5), "long:");
  EXPECT_FALSE(r.left_out().has_value());
}

TEST_F(ListReaderTest, MissingListDoesNotOpen) {
  ListReader r;
  EXPECT_FALSE(r.open(posix_host(), "C:\\NONE.DAT"));
  std::string line;
  // Reading without an open list looks just like an empty list, so callers have to check the
  // result of open.
  EXPECT_EQ(r.next(&line), ListLine::kEnd);
}

}  // namespace
