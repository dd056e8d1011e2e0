#include "platform/dosview/dos_stand_in.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "platform/dosview/drives.h"
#include "platform/dosview/folder_forms.h"
#include "tests/testutil/temp_tree.h"
#include "tests/testutil/drive_map.h"

namespace {

// The views point into names, which outlives the call. The result has one form per name at the
// same index, so callers can look a form up by the position of its name.
std::vector<std::string> forms_of(const std::vector<std::string>& names) {
  std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<std::string> forms;
  stand_in_folder_forms(views, &forms);
  for (size_t i = 0; i < names.size(); ++i)
    if (forms[i].empty()) forms[i] = names[i];
  return forms;
}

TEST(DosStandIn, OneNameOnItsOwn) {
  struct Case {
    std::string host;
    std::string dos;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", cp932_text("日本.txt")},
      {"\xE8\xA1\xA8", "\x95\x5C"},                     // 表: a '\' as second byte stays
      {"\xE3\x83\x9D", "\x83\x7C"},                     // ポ: a '|' as second byte stays
      {"\xEF\xBD\xB1", "\xB1"},                         // half-width katakana
      {"caf\xC3\xA9", "caf{U00E9}"},
      {"caf\xE9", "caf{E9}"},                           // no UTF-8
      {"\xFF", "{FF}"},
      {"x\xF0\x9F\x98\x80", "x{U1F600}"},
      {"\xC0\xAF", "{C0}{AF}"},                         // an overlong '/' is no UTF-8
      {"\xED\xA0\x80", "{ED}{A0}{80}"},                 // nor is a surrogate
      {"a\\b", "a{5C}b"},
      {"a:b*c?d\"e<f>g|h", "a{3A}b{2A}c{3F}d{22}e{3C}f{3E}g{7C}h"},
      {"tab\there\x01\x7F", "tab{09}here{01}{7F}"},
      {"line\nbreak\r", "line{0A}break{0D}"},
      {"blank  ", "blank{20}{20}"},
      {" lead", " lead"},
      {"{3A}", "{3A}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(dos_stand_in(c.host), c.dos);
    std::string form;
    // host_name_to_dos is held to the same table as dos_stand_in, so the two ways to a form cannot
    // drift apart.
    ASSERT_TRUE(host_name_to_dos(c.host, &form));
    EXPECT_EQ(form, c.dos);
    // Every form is code page 932 that converts back to itself.
    std::string utf8, back;
    ASSERT_TRUE(cp932_to_utf8(c.dos, &utf8));
    ASSERT_TRUE(utf8_to_cp932(utf8, &back));
    EXPECT_EQ(back, c.dos);
  }
  // Every single byte gives a form whose bytes are all printable or double-byte.
  for (int b = 1; b < 256; ++b) {
    // The "n" in front makes the byte the last one of the name, so b = 0x20 is a trailing blank
    // and comes out as "n{20}". A byte from 0x80 up, alone here, is no UTF-8 and takes the hex
    // form too.
    std::string host = "n" + std::string(1, static_cast<char>(b));
    std::string form = dos_stand_in(host);
    std::string utf8;
    EXPECT_TRUE(cp932_to_utf8(form, &utf8)) << b;
    // Without the cast a signed char would make every double-byte lead negative and fail the
    // comparison.
    for (char ch : form) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << b;
  }
}

TEST(DosStandIn, FolderFormsAreUniqueIgnoringCaseAndOrderFree) {
  const std::vector<std::string> names = {"UPPER.TXT", "upper.txt", "Upper.Txt", "upper~2.txt", "a:b", "a{3A}b",
                                          "caf\xE9", "caf{E9}", "README", "readme", ".profile", ".PROFILE"};
  std::vector<std::string> forms = forms_of(names);
  // The name asked for must be in names: for an unknown one find gives the end, and the index
  // would lie past the last form.
  auto form = [&](const std::string& n) {
    return forms[std::find(names.begin(), names.end(), n) - names.begin()];
  };
  // Exact forms win over stand-ins; then host byte order; "~N" skips taken forms.
  EXPECT_EQ(form("UPPER.TXT"), "UPPER.TXT");
  EXPECT_EQ(form("upper~2.txt"), "upper~2.txt");
  // All three spellings are exact, so byte order decides: UPPER.TXT, Upper.Txt, upper.txt. The
  // second would get ~2, but upper~2.txt holds that form ignoring case, so it gets ~3 and the
  // third ~4.
  EXPECT_EQ(form("Upper.Txt"), "Upper~3.Txt");
  EXPECT_EQ(form("upper.txt"), "upper~4.txt");
  EXPECT_EQ(form("a{3A}b"), "a{3A}b");
  // By bytes "a:b" comes first, as ':' is below '{', yet the exact name "a{3A}b" keeps the form.
  EXPECT_EQ(form("a:b"), "a{3A}b~2");
  EXPECT_EQ(form("caf{E9}"), "caf{E9}");
  EXPECT_EQ(form("caf\xE9"), "caf{E9}~2");
  EXPECT_EQ(form("README"), "README");
  EXPECT_EQ(form("readme"), "readme~2");
  EXPECT_EQ(form(".PROFILE"), ".PROFILE");
  EXPECT_EQ(form(".profile"), ".profile~2");  // a leading dot is no extension
  std::set<std::string> folded;
  for (std::string f : forms) {
    // Folding byte by byte is enough here, since these forms are pure ASCII. If two met ignoring
    // case, the set would be smaller than the list.
    std::transform(f.begin(), f.end(), f.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
    folded.insert(f);
  }
  EXPECT_EQ(folded.size(), names.size());
  // The same set in any order gives every name the same form.
  std::vector<std::string> shuffled = names;
  for (int round = 0; round < 5; ++round) {
    // The changes add up from round to round, so the rule sees a new order each time; the results
    // are compared by name, not by position.
    std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
    std::reverse(shuffled.begin() + round, shuffled.end());
    std::vector<std::string> again = forms_of(shuffled);
    for (size_t i = 0; i < shuffled.size(); ++i) EXPECT_EQ(again[i], form(shuffled[i])) << shuffled[i];
  }
}

// F0:X and f0:x meet as F0{3A}X ignoring case. 'F' sorts before 'f', so F0:X keeps its form and
// the other becomes f0{3A}x~2; both must lead back to their own file.
TEST(DosStandIn, FolderNamesMatchTheDriveLayerAndReadEachFolderOnce) {
  testutil::TempTree t;
  const int kFiles = 300;
  for (int i = 0; i < kFiles; ++i) t.write("big/f" + std::to_string(i) + ":x", "");
  t.write("big/F0:X", "");
  testutil::FaultHost& host = testutil::map_drives("C=" + t.path(), t.path());
  std::vector<std::string> names = {"F0:X"};
  for (int i = 0; i < kFiles; ++i) names.push_back("f" + std::to_string(i) + ":x");
  std::sort(names.begin(), names.end());
  std::vector<std::string> forms = dos_names_in_folder(t.at("big"), names);
  ASSERT_EQ(forms, forms_of(names));
  // Taken after the forms were asked for, so the reads that built them do not count against the
  // translations below.
  const int before = host.folder_reads();
  for (size_t i = 0; i < names.size(); ++i) {
    std::string host;
    ASSERT_TRUE(dos_to_host("C:\\big\\" + forms[i], &host)) << forms[i];
    EXPECT_EQ(host, t.at("big/" + names[i]));
  }
  // The forms given to the caller were kept: no folder was read again.
  EXPECT_EQ(host.folder_reads(), before);
  testutil::map_drives("C=/", "/");
}

}  // namespace
