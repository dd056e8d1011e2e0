/*
 * Runs the command parser over fixed texts and checks the returned status, the working fields left
 * in the definitions and what the queries answer afterwards. Table gives a test its own writable
 * copy of a const definition array, since cli_parse writes into the table it binds. The parser
 * keeps one table bound for the whole process, so a later parse, even through another Table, takes
 * the queries away from the earlier one. Reading stored values takes two steps, cli_present to set
 * the cursor and then cli_get_value; read_all does only the second.
 */
#include "cli/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/cli_state.h"

namespace {

// The backup driver's definitions.
const CommandDef kProgramDefs[] = {
    {"INP1", 0, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"INP2", 0, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"INP3", 0, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"EXEC", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"KEEP", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"DELETE", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"HELP", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"?", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"SINCE", 0, 0, 1, 0, "TODAY", 0, 0, nullptr, nullptr, nullptr},
    {"BEFORE", 0, 0, 1, 0, "TODAY", 0, 0, nullptr, nullptr, nullptr},
    {"EXCLUDE", 0, 1, 1, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"SORT", 1, 1, 1, 0, "NAME", 0, 0, nullptr, nullptr, nullptr},
    {"RECURSE", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"XDIR", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"LHA", 0, 0, 1, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

// A fresh, writable copy of a definition table for one parse; released at the end.
class Table {
 public:
  // The range ends at defs + N, so the null-named row that closes the table is copied too. defs_
  // is not resized afterwards, which keeps the pointer held by the parser valid.
  template <size_t N>
  explicit Table(const CommandDef (&defs)[N]) : defs_(defs, defs + N) {}
  // Runs before defs_ is destroyed, so the parser lets go while the rows still exist. cli_release
  // takes no table and releases whichever one is bound; with two Tables in a test, or after an
  // explicit release, it may find none.
  ~Table() { cli_release(); }
  CommandDef* data() { return defs_.data(); }
  StatusCode parse(const std::string& text) { return cli_parse(defs_.data(), text.c_str()); }
  // Matches the full upper-case name, unlike the parser's lookup by abbreviation. An unknown name
  // fails the test but still returns a valid reference, the closing row, which holds no values.
  const CommandDef& def(const std::string& name) const {
    for (const CommandDef& d : defs_) {
      if (d.name != nullptr && name == d.name) return d;
    }
    ADD_FAILURE() << "no definition " << name;
    return defs_.back();
  }
  // The stored values of a definition, joined with '|'.
  std::string stored(const std::string& name) const {
    // Follows the list from values_head and leaves read_cursor alone, so looking here does not
    // disturb a reading in progress.
    std::string out;
    for (const ValueNode* n = def(name).values_head; n != nullptr; n = n->next) {
      if (!out.empty()) out += '|';
      out += n->text;
    }
    return out;
  }
  // Adds one character per stored value without a joiner, so the length equals the number of
  // values; a NUL recorded at the end of the text counts as a character too.
  std::string separators(const std::string& name) const {
    std::string out;
    for (const ValueNode* n = def(name).values_head; n != nullptr; n = n->next) out += n->separator;
    return out;
  }
  const std::vector<CommandDef>& defs() const { return defs_; }

 private:
  std::vector<CommandDef> defs_;
};

// One text with the status and the values it must leave. Values are compared for refused texts
// too, because those stored before the fault remain: "a b c d" ends in STS_SYNTAX with a, b and c
// in place.
struct ParseCase {
  const char* text;
  StatusCode status;
  // Definitions that must hold exactly these values; every other holds none.
  std::vector<std::pair<const char*, const char*>> stored;
};

// Neighbouring rows differ in one detail to pin a rule. A second /LHA replaces the value when a
// blank or tab follows it; at the end of the text it is STS_SYNTAX and -x stays. The list option
// SORT accumulates instead, /-SORT empties it and /NOSORT keeps it. Among the parameters a blank
// moves on to the next definition while a comma or plus stays: "a,b c d" puts two values in INP1
// and fits, but "a b c d" finds no fourth parameter.
const ParseCase kParseCases[] = {
    {"", STS_NORMAL, {}},
    {"   ", STS_NORMAL, {}},
    {"/noexec", STS_NORMAL, {}},
    {"/NOLHA", STS_NONEGAOPT, {}},
    {"/E", STS_AMBOPT, {}},
    {"/EX", STS_AMBOPT, {}},
    {"/S", STS_AMBOPT, {}},
    {"/EXE", STS_NORMAL, {}},
    {"/ZZZ", STS_INVOPT, {}},
    {"/HELP /BOGUS", STS_INVOPT, {}},
    {"/LHA=-x /LHA=-y ", STS_NORMAL, {{"LHA", "-y"}}},
    {"/LHA=-x /LHA=-y\t", STS_NORMAL, {{"LHA", "-y"}}},
    {"/LHA=-x /LHA=-y", STS_SYNTAX, {{"LHA", "-x"}}},
    {"/LHA=-x/LHA=-y", STS_SYNTAX, {{"LHA", "-x"}}},
    {"/SORT=(A) /SORT=(B) ", STS_NORMAL, {{"SORT", "A|B"}}},
    {"/SORT=(A) /-SORT=(B) ", STS_NORMAL, {{"SORT", "B"}}},
    {"/SORT=(A) /-SORT ", STS_NORMAL, {}},
    {"/SORT=(A) /NOSORT ", STS_NORMAL, {{"SORT", "A"}}},
    {"/SORT=(DATE+SIZE)", STS_NORMAL, {{"SORT", "DATE|SIZE"}}},
    {"/SORT=(DATE,SIZE)", STS_NORMAL, {{"SORT", "DATE|SIZE"}}},
    {"/SORT=(DATE SIZE)", STS_NORMAL, {{"SORT", "DATE|SIZE"}}},
    {"/SORT=DATE,SIZE", STS_SYNTAX, {}},
    {"/SORT=( DATE)", STS_SYNTAX, {}},
    {"/SORT=(DATE, SIZE)", STS_SYNTAX, {{"SORT", "DATE"}}},
    {"/SORT=()", STS_SYNTAX, {}},
    {"/SORT=(DATE", STS_SYNTAX, {}},
    {"/SORT=(A)(B)", STS_SYNTAX, {{"SORT", "A"}}},
    {"/SORT", STS_NORMAL, {}},
    {"a b c d", STS_SYNTAX, {{"INP1", "a"}, {"INP2", "b"}, {"INP3", "c"}}},
    {"a,b c d", STS_NORMAL, {{"INP1", "a|b"}, {"INP2", "c"}, {"INP3", "d"}}},
    {"a+b", STS_NORMAL, {{"INP1", "a|b"}}},
    {"a,,b", STS_NORMAL, {{"INP1", "a|b"}}},
    {"a b c\t", STS_NORMAL, {{"INP1", "a"}, {"INP2", "b"}, {"INP3", "c"}}},
    {"a b c\t\t", STS_SYNTAX, {{"INP1", "a"}, {"INP2", "b"}, {"INP3", "c"}}},
    {"a b c  ", STS_NORMAL, {{"INP1", "a"}, {"INP2", "b"}, {"INP3", "c"}}},
    {"a b c,", STS_NORMAL, {{"INP1", "a"}, {"INP2", "b"}, {"INP3", "c"}}},
    {"a b c d,", STS_SYNTAX, {{"INP1", "a"}, {"INP2", "b"}, {"INP3", "c"}}},
    {"a=b", STS_NONEVALUE, {}},
    {"a(b)", STS_SYNTAX, {}},
    {"'a b'", STS_SYNTAX, {}},
    {"/EXEC=1", STS_NONEVALUE, {}},
    {"/NOSORT=A", STS_NONEGAOPT, {}},
    {"/NOEXEC=1", STS_NONEGAOPT, {}},
    {"/NOSORT=", STS_SYNTAX, {}},
    {"/SORT= ", STS_SYNTAX, {}},
    {"/SORT=/KEEP", STS_SYNTAX, {}},
    {"/KEEP=", STS_SYNTAX, {}},
    {"/EXCLUDE='a b,c'", STS_NORMAL, {{"EXCLUDE", "a b,c"}}},
    {"/LHA='-x /y' b", STS_NORMAL, {{"LHA", "-x /y"}, {"INP1", "b"}}},
    {"/EXCLUDE=('a b')", STS_SYNTAX, {}},
    {"/EXCLUDE=(a,'b c')", STS_SYNTAX, {{"EXCLUDE", "a"}}},
    {"/EXCLUDE=(a/b)", STS_SYNTAX, {}},
    {"/EXCLUDE=(a,'b c", STS_NORMAL, {{"EXCLUDE", "a"}, {"INP1", "b c"}}},
    {"/LHA='-x", STS_SYNTAX, {}},
    {"/LHA=''", STS_NORMAL, {}},
    {"/", STS_INVOPT, {}},
    {"//", STS_INVOPT, {}},
    {"/=", STS_INVOPT, {}},
    {"/ ", STS_INVOPT, {}},
    {"/NO", STS_INVOPT, {}},
    {"/-", STS_INVOPT, {}},
    {"/INP2=x a b", STS_NORMAL, {{"INP1", "a"}, {"INP2", "x|b"}}},
    {"/EXCLUDE=(a,b) x/KEEP", STS_NORMAL, {{"EXCLUDE", "a"}, {"EXCLUDE", "a|b"}, {"INP1", "x"}}},
    {"/SINCE=YESTERDAY C:\\WORK\\...\\", STS_NORMAL, {{"SINCE", "YESTERDAY"}, {"INP1", "C:\\WORK\\...\\"}}},
    // Double-byte characters whose trail byte is a backslash pass whole.
    {"/EXCLUDE=\x95\x5c\x8e\xa6 \x83\x5c\x83\x74\x83\x67", STS_NORMAL,
     {{"EXCLUDE", "\x95\x5c\x8e\xa6"}, {"INP1", "\x83\x5c\x83\x74\x83\x67"}}},
};

// Compares all definitions, not just those a row lists, so a value stored under the wrong name
// fails as well.
TEST(CliParse, OutcomeTable) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(std::string("text [") + c.text + "]");
    Table t(kProgramDefs);
    EXPECT_EQ(t.parse(c.text), c.status);
    for (const CommandDef& d : t.defs()) {
      // The closing row has to be skipped, because comparing or building a std::string from its
      // null name is undefined.
      if (d.name == nullptr) continue;
      std::string expected;
      for (const auto& s : c.stored) {
        if (std::string(s.first) == d.name) expected = s.second;  // the last one given counts
      }
      EXPECT_EQ(t.stored(d.name), expected) << d.name;
    }
  }
}

// Each node keeps the character that ended it: in the list A ends at the plus, B at the comma, C
// at the blank and D at the closing parenthesis. The slash of /KEEP ends z.
TEST(CliParse, ValueSeparatorsAreRecorded) {
  Table t(kProgramDefs);
  ASSERT_EQ(t.parse("/SORT=(A+B,C D) x,y+z/KEEP"), STS_NORMAL);
  EXPECT_EQ(t.separators("SORT"), "+, )");
  EXPECT_EQ(t.separators("INP1"), std::string(",+/"));
  // Parsing through u releases t's values, so the checks on t have to come first.
  Table u(kProgramDefs);
  ASSERT_EQ(u.parse("x"), STS_NORMAL);
  // The length is given because a plain "" would be an empty string, not the single NUL recorded
  // when the text itself ends the value.
  EXPECT_EQ(u.separators("INP1"), std::string(1, '\0'));
}

// The two flags expected on one definition after a parse that succeeds.
struct FlagCase {
  const char* text;
  const char* name;
  uint8_t present;
  uint8_t negated;
};

// The last form given decides: /NOKEEP after /KEEP leaves only negated set, the reverse only
// present, and /-KEEP clears both. /-SORT=(A) clears first and then takes the value, so present is
// 1. An empty quoted value still marks LHA present although nothing is stored.
const FlagCase kFlagCases[] = {
    {"/EXE", "EXEC", 1, 0},        {"/X", "XDIR", 1, 0},        {"/h", "HELP", 1, 0},
    {"/?", "?", 1, 0},             {"/noexec", "EXEC", 0, 1},   {"/NOR", "RECURSE", 0, 1},
    {"/R", "RECURSE", 1, 0},       {"/SO", "SORT", 1, 0},       {"/KEEP /NOKEEP", "KEEP", 0, 1},
    {"/NOKEEP /KEEP", "KEEP", 1, 0}, {"/KEEP /-KEEP", "KEEP", 0, 0}, {"/-SORT=(A)", "SORT", 1, 0},
    {"/LHA=''", "LHA", 1, 0},
};

TEST(CliParse, Flags) {
  for (const FlagCase& c : kFlagCases) {
    Table t(kProgramDefs);
    ASSERT_EQ(t.parse(c.text), STS_NORMAL) << c.text;
    EXPECT_EQ(t.def(c.name).present, c.present) << c.text;
    EXPECT_EQ(t.def(c.name).negated, c.negated) << c.text;
  }
}

// Fills the limit exactly: "/EXCLUDE=(" is 10 characters, the value 400 and ") " 2, which leaves
// 512 - 412 = 100 for the parameter. Both values must come back uncut.
TEST(CliParse, LongTextsReachTheParserWhole) {
  Table t(kProgramDefs);
  std::string value(400, 'v');
  std::string text = "/EXCLUDE=(" + value + ") ";
  std::string inp(kCliTextMax - text.size(), 'a');
  text += inp;
  ASSERT_EQ(text.size(), kCliTextMax);
  ASSERT_EQ(t.parse(text), STS_NORMAL);
  EXPECT_EQ(t.stored("EXCLUDE"), value);
  EXPECT_EQ(t.stored("INP1"), inp);

  Table u(kProgramDefs);
  // One character over the limit refuses the whole text, so no shortened value is stored.
  EXPECT_EQ(u.parse(std::string(kCliTextMax + 1, 'a')), STS_OVER);
  EXPECT_EQ(u.stored("INP1"), "");
  // INP1 is in both tables, so STS_INVOPT shows that neither u nor the earlier t is bound after
  // the refusal.
  EXPECT_EQ(cli_present("INP1"), STS_INVOPT);
}

TEST(CliLookup, AbbreviationsAndAmbiguity) {
  Table t(kProgramDefs);
  // An empty text is enough to bind the table, which the lookups need.
  ASSERT_EQ(t.parse(""), STS_NORMAL);
  struct Case {
    const char* name;
    StatusCode status;
    // The position in kProgramDefs, counted from 0; EXEC is 3 and EXCLUDE 10, which is why "EX" is
    // ambiguous and "EXE" is not. The empty name is invalid, not ambiguous, although it begins
    // every name.
    int16_t ordinal;
  } cases[] = {
      {"EX", STS_AMBOPT, -1},   {"E", STS_AMBOPT, -1},  {"EXE", STS_NORMAL, 3},  {"exclude", STS_NORMAL, 10},
      {"S", STS_AMBOPT, -1},    {"SO", STS_NORMAL, 11}, {"si", STS_NORMAL, 8},   {"INP", STS_AMBOPT, -1},
      {"INP3", STS_NORMAL, 2},  {"?", STS_NORMAL, 7},   {"R", STS_NORMAL, 12},   {"SORTS", STS_INVOPT, -1},
      {"Q", STS_INVOPT, -1},    {"L", STS_NORMAL, 14},   {"", STS_INVOPT, -1},
  };
  for (const auto& c : cases) {
    // Set anew for each case, so the expected -1 proves that a failed lookup leaves the output
    // alone.
    int16_t ordinal = -1;
    EXPECT_EQ(cli_lookup(c.name, &ordinal), c.status) << c.name;
    EXPECT_EQ(ordinal, c.ordinal) << c.name;
  }
}

// DIR begins both names, so even its full spelling is refused, while DIRS is reached by its own.
TEST(CliLookup, ExactNameThatBeginsAnotherIsAmbiguous) {
  const CommandDef defs[] = {
      {"DIRS", 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {"DIR", 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
  };
  Table t(defs);
  EXPECT_EQ(t.parse("/DIR"), STS_AMBOPT);
  EXPECT_EQ(t.parse("/DIRS"), STS_NORMAL);
  int16_t ordinal = -1;
  EXPECT_EQ(cli_lookup("dirs", &ordinal), STS_NORMAL);
  // The ordinal is the row's place in the table, not an alphabetical rank: DIRS is 0 although DIR
  // sorts before it.
  EXPECT_EQ(ordinal, 0);
}

// One value read back: its text and the answer.
using Read = std::pair<std::string, StatusCode>;

// Collects answers until one says that no further value follows. STS_COMMA and STS_CONCAT mean
// another is waiting; any other status, faults included, is recorded and ends the loop. The caller
// must call cli_present first to reach stored values.
std::vector<Read> read_all(const char* name) {
  std::vector<Read> out;
  // The bound turns a reading that never ends into a failed comparison instead of a hang.
  for (int guard = 0; guard < 20; ++guard) {
    // Refilled on each pass, so "untouched" in a result means that the call wrote nothing. 600
    // bytes exceed the longest command text, so no stored value is refused for size.
    char buffer[600] = "untouched";
    StatusCode s = cli_get_value(name, buffer, sizeof buffer);
    out.emplace_back(buffer, s);
    if (s != STS_COMMA && s != STS_CONCAT) break;
  }
  return out;
}

// One text, the name to ask for, the answer of cli_present and then the full sequence of reads.
struct QueryCase {
  const char* text;
  const char* name;
  StatusCode present;
  std::vector<Read> reads;
};

// Presence and value are answered separately. "/SORT" alone is STS_PRESENT, yet its value NAME
// comes back as STS_DEFAULTED; LHA has no default, so a bare "/LHA" reads as STS_ABSENT. A stored
// value outweighs a later /NOSORT. A blank inside a list reads as STS_COMMA, and only a plus gives
// STS_CONCAT.
const QueryCase kQueryCases[] = {
    {"/noexec", "EXEC", STS_NEGATED, {{"untouched", STS_ABSENT}}},
    {"", "EXEC", STS_ABSENT, {{"untouched", STS_ABSENT}}},
    {"", "SINCE", STS_DEFAULTED, {{"TODAY", STS_DEFAULTED}}},
    {"/SORT=(A) /-SORT ", "SORT", STS_DEFAULTED, {{"NAME", STS_DEFAULTED}}},
    {"/SORT=(A) /NOSORT ", "SORT", STS_PRESENT, {{"A", STS_NORMAL}}},
    {"/SORT=(DATE+SIZE)", "SORT", STS_PRESENT, {{"DATE", STS_CONCAT}, {"SIZE", STS_NORMAL}}},
    {"/SORT=(DATE,SIZE)", "SORT", STS_PRESENT, {{"DATE", STS_COMMA}, {"SIZE", STS_NORMAL}}},
    {"/SORT=(DATE SIZE)", "SORT", STS_PRESENT, {{"DATE", STS_COMMA}, {"SIZE", STS_NORMAL}}},
    {"/SORT", "SORT", STS_PRESENT, {{"NAME", STS_DEFAULTED}}},
    {"a+b", "INP1", STS_PRESENT, {{"a", STS_CONCAT}, {"b", STS_NORMAL}}},
    {"a,b+c", "INP1", STS_PRESENT, {{"a", STS_COMMA}, {"b", STS_CONCAT}, {"c", STS_NORMAL}}},
    {"/LHA=''", "LHA", STS_PRESENT, {{"untouched", STS_ABSENT}}},
    {"/LHA", "LHA", STS_PRESENT, {{"untouched", STS_ABSENT}}},
    {"/LHA=r2", "LHA", STS_PRESENT, {{"r2", STS_NORMAL}}},
    {"/SINCE=95-1-1", "SINCE", STS_PRESENT, {{"95-1-1", STS_NORMAL}}},
    {"/SINCE", "SINCE", STS_PRESENT, {{"TODAY", STS_DEFAULTED}}},
    {"", "ZZ", STS_INVOPT, {{"untouched", STS_INVOPT}}},
    {"", "S", STS_AMBOPT, {{"untouched", STS_AMBOPT}}},
};

TEST(CliQuery, AnswersAndReadOrder) {
  for (const QueryCase& c : kQueryCases) {
    SCOPED_TRACE(std::string("text [") + c.text + "] name " + c.name);
    Table t(kProgramDefs);
    ASSERT_EQ(t.parse(c.text), STS_NORMAL);
    // The order matters: this call also sets the cursor that read_all then follows.
    EXPECT_EQ(cli_present(c.name), c.present);
    EXPECT_EQ(read_all(c.name), c.reads);
  }
}

// Reading to the end uses the list up: values_head becomes null, and the parameter then answers as
// if it had never been given.
TEST(CliQuery, ValuesAreReadOnce) {
  Table t(kProgramDefs);
  ASSERT_EQ(t.parse("a,b"), STS_NORMAL);
  ASSERT_EQ(cli_present("INP1"), STS_PRESENT);
  EXPECT_EQ(read_all("INP1"), (std::vector<Read>{{"a", STS_COMMA}, {"b", STS_NORMAL}}));
  EXPECT_EQ(t.def("INP1").values_head, nullptr);
  EXPECT_EQ(cli_present("INP1"), STS_ABSENT);
  EXPECT_EQ(read_all("INP1"), (std::vector<Read>{{"untouched", STS_ABSENT}}));
}

// Without cli_present there is no cursor, so the stored "a" reads as absent and SINCE yields its
// default TODAY instead of X.
TEST(CliQuery, GetValueWithoutPresentReadsNothingStored) {
  Table t(kProgramDefs);
  ASSERT_EQ(t.parse("/SINCE=X a"), STS_NORMAL);
  EXPECT_EQ(read_all("INP1"), (std::vector<Read>{{"untouched", STS_ABSENT}}));
  EXPECT_EQ(read_all("SINCE"), (std::vector<Read>{{"TODAY", STS_DEFAULTED}}));
  // The values are still there for the proper order.
  EXPECT_EQ(cli_present("SINCE"), STS_PRESENT);
  EXPECT_EQ(read_all("SINCE"), (std::vector<Read>{{"X", STS_NORMAL}}));
}

// A partly read list stays whole, and a second cli_present moves the cursor back to its start, so
// "a" is delivered again.
TEST(CliQuery, PresentRestartsTheReading) {
  Table t(kProgramDefs);
  ASSERT_EQ(t.parse("a,b,c"), STS_NORMAL);
  ASSERT_EQ(cli_present("INP1"), STS_PRESENT);
  char buffer[8];
  EXPECT_EQ(cli_get_value("INP1", buffer, sizeof buffer), STS_COMMA);
  ASSERT_EQ(cli_present("INP1"), STS_PRESENT);
  EXPECT_EQ(read_all("INP1"), (std::vector<Read>{{"a", STS_COMMA}, {"b", STS_COMMA}, {"c", STS_NORMAL}}));
}

TEST(CliQuery, ValueLongerThanTheBufferIsRefused) {
  Table t(kProgramDefs);
  ASSERT_EQ(t.parse("abcd,xy"), STS_NORMAL);
  ASSERT_EQ(cli_present("INP1"), STS_PRESENT);
  char buffer[6] = "-----";
  EXPECT_EQ(cli_get_value("INP1", buffer, 4), STS_INVVALUE);  // 4 bytes cannot hold "abcd" and NUL
  EXPECT_STREQ(buffer, "-----");
  // Five bytes fit "abcd" and its NUL exactly; STS_COMMA shows the cursor was still on this value.
  EXPECT_EQ(cli_get_value("INP1", buffer, 5), STS_COMMA);     // not consumed by the refusal
  EXPECT_STREQ(buffer, "abcd");
  // Size 0 leaves no room even for the NUL. The cursor stays on "xy", which the next call reads
  // with 3 bytes.
  EXPECT_EQ(cli_get_value("INP1", buffer, 0), STS_INVVALUE);
  EXPECT_EQ(cli_get_value("INP1", buffer, 3), STS_NORMAL);
  EXPECT_STREQ(buffer, "xy");
  // A default obeys the same size rule as a stored value, and needs no cli_present first.
  EXPECT_EQ(cli_get_value("BEFORE", buffer, 5), STS_INVVALUE);  // the default TODAY needs 6
  EXPECT_EQ(cli_get_value("BEFORE", buffer, 6), STS_DEFAULTED);
  EXPECT_STREQ(buffer, "TODAY");
}

TEST(CliRelease, UnbindsAndAnotherTableCanBeParsed) {
  // A lister-like table, parsed after the program's one in the same process.
  const CommandDef lister_defs[] = {
      {"START", 0, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {"BAT", 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {"OUT", 0, 0, 1, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {"RECURSE", 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {"SORT", 0, 1, 1, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
  };
  {
    Table t(kProgramDefs);
    ASSERT_EQ(t.parse("/KEEP /SORT=(A,B) x y"), STS_NORMAL);
    // The destructor of t releases once more at the end of the block, so a release with nothing
    // bound has to be harmless.
    cli_release();
    EXPECT_EQ(t.def("SORT").values_head, nullptr);
    EXPECT_EQ(t.def("KEEP").present, 1);  // flags stay
    EXPECT_EQ(cli_present("KEEP"), STS_INVOPT);
    char buffer[8];
    EXPECT_EQ(cli_get_value("SORT", buffer, sizeof buffer), STS_INVOPT);
    // Looks into the parser's shared state directly, since the queries alone cannot show that the
    // index pointer and the count were reset.
    EXPECT_EQ(parser_state().table, nullptr);
    EXPECT_EQ(parser_state().index, nullptr);
    EXPECT_EQ(parser_state().def_count, 0);
  }
  Table l(lister_defs);
  // Options may follow one another without blanks, as each slash ends the item before it. SORT
  // needs "/SO" because START also begins with S.
  ASSERT_EQ(l.parse("/BAT/OUT=C:\\T\\_TEMP_.DAT/R/SO=(NAME,DIR) C:\\A C:\\B"), STS_NORMAL);
  EXPECT_EQ(l.stored("START"), "C:\\A|C:\\B");  // the single parameter takes blank-separated values
  EXPECT_EQ(cli_present("KEEP"), STS_INVOPT);
  EXPECT_EQ(cli_present("B"), STS_PRESENT);
  EXPECT_EQ(cli_present("OUT"), STS_PRESENT);
  EXPECT_EQ(read_all("OUT"), (std::vector<Read>{{"C:\\T\\_TEMP_.DAT", STS_NORMAL}}));
  EXPECT_EQ(cli_present("NOHEAD"), STS_INVOPT);
}

// The second parse clears flags and values of the first: EXEC is absent, not negated, and SORT
// falls back to its default.
TEST(CliParse, SameTableTwiceStartsClear) {
  Table t(kProgramDefs);
  ASSERT_EQ(t.parse("/NOEXEC /SORT=(A) x"), STS_NORMAL);
  ASSERT_EQ(t.parse("/KEEP"), STS_NORMAL);
  EXPECT_EQ(cli_present("EXEC"), STS_ABSENT);
  EXPECT_EQ(cli_present("SORT"), STS_DEFAULTED);
  EXPECT_EQ(cli_present("INP1"), STS_ABSENT);
  EXPECT_EQ(cli_present("KEEP"), STS_PRESENT);
}

TEST(CliRelease, NoCursorSurvivesTheRelease) {
  Table t(kProgramDefs);
  ASSERT_EQ(t.parse("a,b"), STS_NORMAL);
  ASSERT_EQ(cli_present("INP1"), STS_PRESENT);
  cli_release();
  // The cursor pointed into the list just freed; left set, the read after the next parse would
  // follow a dangling pointer.
  EXPECT_EQ(t.def("INP1").read_cursor, nullptr);
  ASSERT_EQ(t.parse(""), STS_NORMAL);
  char buffer[8] = "-";
  EXPECT_EQ(cli_get_value("INP1", buffer, sizeof buffer), STS_ABSENT);
  EXPECT_STREQ(buffer, "-");
}

// With a single list parameter blanks add values to it instead of moving on. A tab before another
// word does not: it is refused and only "a" stays.
TEST(CliParse, SingleListParameter) {
  const CommandDef defs[] = {
      {"FILES", 0, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {"X", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
  };
  Table t(defs);
  EXPECT_EQ(t.parse("a b c"), STS_NORMAL);
  EXPECT_EQ(t.stored("FILES"), "a|b|c");
  EXPECT_EQ(t.parse("a\tb"), STS_SYNTAX);
  EXPECT_EQ(t.stored("FILES"), "a");
}

TEST(CliParse, NonListParameterTakesOneValue) {
  const CommandDef defs[] = {
      {"ONE", 0, 0, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {"TWO", 0, 0, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
  };
  Table t(defs);
  EXPECT_EQ(t.parse("a,b"), STS_NORMAL);  // a non-list parameter does not stay current
  EXPECT_EQ(t.stored("ONE"), "a");
  EXPECT_EQ(t.stored("TWO"), "b");
  // The bare "a" is offered to ONE first, which "/ONE=x" has filled. A list parameter would take
  // it, as INP2 does in "/INP2=x a b".
  EXPECT_EQ(t.parse("/ONE=x a"), STS_SYNTAX);  // ONE holds a value already
}

// The prefix is stripped before the lookup, so "/NOTE" negates TE and leaves NOTE untouched. Only
// one NO is taken off, hence "/NONOTE" reaches NOTE.
TEST(CliParse, NameBeginningWithNoIsReadAsNoForm) {
  const CommandDef defs[] = {
      {"NOTE", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {"TE", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
  };
  Table t(defs);
  ASSERT_EQ(t.parse("/NOTE"), STS_NORMAL);
  EXPECT_EQ(t.def("TE").negated, 1);
  EXPECT_EQ(t.def("NOTE").present, 0);
  EXPECT_EQ(t.def("NOTE").negated, 0);
  EXPECT_EQ(t.parse("/NONOTE"), STS_NORMAL);
  EXPECT_EQ(t.def("NOTE").negated, 1);
}

}  // namespace

TEST(CliParse, NamesWhatItStoppedAt) {
  // The refused text keeps the user's case and stops at the next slash, so a Linux path yields
  // "/home". A fault in the name leaves the value out ("/NOLHA"), while a fault about the value
  // includes it ("/EXEC=1").
  struct Case {
    const char* text;
    StatusCode status;
    const char* refused;
  } cases[] = {
      {"/FOO C:\\", STS_INVOPT, "/FOO"},
      {"/home/me/project", STS_INVOPT, "/home"},
      {"/NOLHA=x", STS_NONEGAOPT, "/NOLHA"},
      {"/S", STS_AMBOPT, "/S"},
      {"/EXEC=1", STS_NONEVALUE, "/EXEC=1"},
      {"A B C D", STS_SYNTAX, "D"},
      {"/EXEC C:\\", STS_NORMAL, ""},
  };
  for (const Case& c : cases) {
    Table t(kProgramDefs);
    EXPECT_EQ(t.parse(c.text), c.status) << c.text;
    EXPECT_STREQ(cli_refused_text(), c.refused) << c.text;
  }
  // A later parse forgets what an earlier one refused.
  Table t(kProgramDefs);
  EXPECT_EQ(t.parse("/FOO"), STS_INVOPT);
  EXPECT_EQ(t.parse("/KEEP"), STS_NORMAL);
  EXPECT_STREQ(cli_refused_text(), "");
}
