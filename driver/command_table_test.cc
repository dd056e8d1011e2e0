/*
 * Checks the command table in two ways: column by column against a second copy of the definitions,
 * and by parsing sample command lines and asking for presence and values. The queries take only a
 * name, so they work on the state left by the latest cli_parse(). Each Parsed object therefore
 * parses in its constructor and releases in its destructor, and the queries run while it is alive.
 */
#include "driver/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/parser.h"

namespace {

struct Row {
  const char* name;
  int negation, list, value, parameter;
  const char* default_value;
};

// Compared with the table by index, so a row added, moved or changed there needs the same edit at
// the same position here.
const Row kExpected[kCommandDefCount] = {
    {"INP1", 0, 1, 1, 1, nullptr},    {"INP2", 0, 1, 1, 1, nullptr},   {"INP3", 0, 1, 1, 1, nullptr},
    {"EXEC", 1, 0, 0, 0, nullptr},    {"KEEP", 1, 0, 0, 0, nullptr},   {"DELETE", 1, 0, 0, 0, nullptr},
    {"HELP", 1, 0, 0, 0, nullptr},    {"?", 1, 0, 0, 0, nullptr},      {"SINCE", 0, 0, 1, 0, "TODAY"},
    {"BEFORE", 0, 0, 1, 0, "TODAY"},  {"EXCLUDE", 0, 1, 1, 0, nullptr}, {"SORT", 1, 1, 1, 0, "NAME"},
    {"RECURSE", 1, 0, 0, 0, nullptr}, {"XDIR", 1, 0, 0, 0, nullptr},   {"LHA", 0, 0, 1, 0, nullptr},
};

TEST(CommandTable, Definitions) {
  for (size_t i = 0; i < kCommandDefCount; ++i) {
    const CommandDef& d = COMMAND_TABLE[i];
    const Row& e = kExpected[i];
    // A null name would end the table early, so the test stops instead of comparing the rest.
    ASSERT_NE(d.name, nullptr) << i;
    EXPECT_STREQ(d.name, e.name);
    EXPECT_EQ(d.negation_allowed, e.negation) << e.name;
    EXPECT_EQ(d.list_allowed, e.list) << e.name;
    EXPECT_EQ(d.value_allowed, e.value) << e.name;
    EXPECT_EQ(d.is_parameter, e.parameter) << e.name;
    if (e.default_value == nullptr) {
      EXPECT_EQ(d.default_value, nullptr) << e.name;
    } else {
      EXPECT_STREQ(d.default_value, e.default_value);
    }
  }
  EXPECT_EQ(COMMAND_TABLE[kCommandDefCount].name, nullptr);
}

// Each parse works on a fresh copy, so the table itself stays as the program starts with it.
class Parsed {
 public:
  // The + 1 takes the null entry along; without it the copy would have no end mark for the parser.
  explicit Parsed(const std::string& text)
      : defs_(COMMAND_TABLE, COMMAND_TABLE + kCommandDefCount + 1), status_(cli_parse(defs_.data(), text.c_str())) {}
  ~Parsed() { cli_release(); }
  StatusCode status() const { return status_; }

 private:
  // Declared before status_ because members are initialized in that order and the parse needs the
  // filled copy. It is also destroyed only after the destructor body has called cli_release().
  std::vector<CommandDef> defs_;
  StatusCode status_;
};

struct Case {
  const char* text;
  StatusCode parse;
  const char* name;
  StatusCode present;
  const char* first_value;  // null: not read
  StatusCode first_read;
};

// Names may be shortened while they stay unique: "/EX" fits EXEC and EXCLUDE, and "/S" fits SINCE
// and SORT, so both are ambiguous, while "/NOR" can only be RECURSE negated. "a b c d" has one
// word more than the three positional parameters and fails.
const Case kCases[] = {
    {"/noexec", STS_NORMAL, "EXEC", STS_NEGATED, nullptr, 0},
    {"/NOEXEC /KEEP /NORECURSE /NOXDIR", STS_NORMAL, "XDIR", STS_NEGATED, nullptr, 0},
    {"/NOLHA", STS_NONEGAOPT, nullptr, 0, nullptr, 0},
    {"/EX", STS_AMBOPT, nullptr, 0, nullptr, 0},
    {"/S", STS_AMBOPT, nullptr, 0, nullptr, 0},
    {"/HELP /BOGUS", STS_INVOPT, nullptr, 0, nullptr, 0},
    {"/h", STS_NORMAL, "HELP", STS_PRESENT, nullptr, 0},
    {"/?", STS_NORMAL, "?", STS_PRESENT, nullptr, 0},
    {"/NOR", STS_NORMAL, "RECURSE", STS_NEGATED, nullptr, 0},
    {"/LHA=r2", STS_NORMAL, "LHA", STS_PRESENT, "r2", STS_NORMAL},
    {"/LHA", STS_NORMAL, "LHA", STS_PRESENT, "", STS_ABSENT},
    {"/SORT", STS_NORMAL, "SORT", STS_PRESENT, "NAME", STS_DEFAULTED},
    {"/SO=(DATE+SIZE)", STS_NORMAL, "SORT", STS_PRESENT, "DATE", STS_CONCAT},
    {"", STS_NORMAL, "SINCE", STS_DEFAULTED, "TODAY", STS_DEFAULTED},
    {"/SINCE=YESTERDAY C:\\W\\...\\", STS_NORMAL, "INP1", STS_PRESENT, "C:\\W\\...\\", STS_NORMAL},
    {"a b c d", STS_SYNTAX, nullptr, 0, nullptr, 0},
    {"/INP2=x a b", STS_NORMAL, "INP2", STS_PRESENT, "x", STS_COMMA},
    {"/EXCLUDE=(a,'b c", STS_NORMAL, "INP1", STS_PRESENT, "b c", STS_NORMAL},
};

TEST(CommandTable, ParsesTheProgramsLanguage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Parsed p(c.text);
    EXPECT_EQ(p.status(), c.parse);
    if (c.name == nullptr) continue;
    EXPECT_EQ(cli_present(c.name), c.present);
    if (c.first_value == nullptr) continue;
    // Starts empty so that "/LHA", which has no value to read, can be compared with "".
    char buffer[81] = "";
    EXPECT_EQ(cli_get_value(c.name, buffer, sizeof buffer), c.first_read);
    EXPECT_STREQ(buffer, c.first_value);
  }
}

TEST(CommandTable, TheProgramTableItselfCanBeParsed) {
  ASSERT_EQ(cli_parse(COMMAND_TABLE, "/KEEP x"), STS_NORMAL);
  EXPECT_EQ(cli_present("KEEP"), STS_PRESENT);
  EXPECT_EQ(cli_present("INP1"), STS_PRESENT);
  cli_release();
  // The table outlives the parse, so releasing has to detach the values from its rows as well.
  EXPECT_EQ(COMMAND_TABLE[0].values_head, nullptr);
  // Leave the table as the program starts with it.
  for (CommandDef* d = COMMAND_TABLE; d->name != nullptr; ++d) d->present = d->negated = 0;
}

}  // namespace
