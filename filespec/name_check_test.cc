/*
 * Runs a table of components through both functions, comparing the result code, the two counts and
 * the final verdict. The cases sit close to the limit of 12, with and without sets.
 */
#include "filespec/name_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  std::string component;
  int result;
  int name_count;
  int ext_count;
  bool passes;
};

TEST(NameCheck, Table) {
  const std::string omote = "\x95\x5C";  // second byte is '\'
  // If the '[' byte were read as a bracket, the missing ']' would give -1 instead of 0.
  const std::string dbcs_bracket = "\x81[";  // second byte is '['
  const NameCase cases[] = {
      {"LONGFILENAME", 0, 12, 1, true},
      {"LONGFILENAMES", 0, 13, 1, false},
      {"FILE.TXT", 0, 4, 4, true},
      {"ABCDEFGH.TXT", 0, 8, 4, true},
      {"ABCDEFGHI.TXT", 0, 9, 4, false},
      {"A.B.C", 0, 1, 4, true},          // later dots belong to the extension
      {"*.*", 0, 1, 2, true},
      {"", 0, 0, 1, true},
      {"A[BC]D.TXT", 1, 3, 4, true},
      {"ABCDEFGHIJK[L]", 1, 12, 1, false},
      {"ABCDEFGHIJ[L]", 1, 11, 1, true},
      {"AB[C.TXT", -1, 0, 0, false},
      {"AB.T[X", -1, 0, 0, false},
      {"A.[TX]T", 1, 1, 3, true},
      {"[ABCDEFGHIJKLMNOPQRSTUVWXYZ].[A-Z]", 1, 1, 2, true},
      // double-byte: counted by bytes; a '[' inside one is no bracket
      {omote + omote + omote, 0, 6, 1, true},
      {dbcs_bracket + "AB", 0, 4, 1, true},
      {omote + "[AB]", 1, 3, 1, true},
      {"A[" + omote + "]", 1, 2, 1, true},
  };
  for (const auto& c : cases) {
    // No count can be -7, so an output left unwritten would show up.
    int name = -7;
    int ext = -7;
    int got = analyse_name(c.component.c_str(), &name, &ext);
    EXPECT_EQ(c.result, got) << c.component;
    // After -1 the counts mean nothing: "AB.T[X" has its name counted before the extension fails.
    if (got >= 0) {
      EXPECT_EQ(c.name_count, name) << c.component;
      EXPECT_EQ(c.ext_count, ext) << c.component;
    }
    EXPECT_EQ(c.passes, passes_name_check(c.component.c_str())) << c.component;
  }
}

}  // namespace
