#include "lzh/input_name.h"

#include <gtest/gtest.h>

#include "common/cp932.h"
#include "platform/dosview/dos_names.h"

namespace {

// The lister's names for its lines and "a"'s names for the same lines as
// response-file lines never differ: the folder-at-a-time form gives what
// input_stored_name gives, line by line, and fails where it fails.
TEST(InputNameTest, ListedNamesAgreeWithTheNamesAStores) {
  std::string standin;
  ASSERT_TRUE(host_name_to_dos("party \xf0\x9f\x8e\x89.txt", &standin));  // an emoji: a stand-in
  const std::string shiryou = cp932_text("資料");
  const std::string memo = cp932_text("メモ.TXT");
  const struct {
    std::string folder, name;
  } rows[] = {
      {"C:\\home\\me\\", "notes.txt"},
      {"C:\\home\\me\\", "NOTES.TXT"},
      {"C:\\HOME\\Me\\", "Notes.Txt"},
      {"C:\\home\\me\\" + shiryou + "\\", memo},
      {"C:\\home\\me\\" + shiryou + "\\", "plain.txt"},
      {"C:\\home\\me\\", standin},
      {"C:\\home\\me\\docs\\", "a{3A}b"},
      {"C:\\home\\me\\docs\\", "{U1F389}"},
      {"C:\\home\\me\\docs\\", ".hidden"},
      {"C:\\home\\me\\docs\\", "name with spaces.text"},
      {"C:\\home\\me\\.\\docs\\", "dot.txt"},
      {"C:\\home\\me\\..\\x\\", "up.txt"},
      {"C:\\home\\me\\", "\xe3\x81\x82.txt"},  // UTF-8 bytes, as typed: converted
      {"C:\\home\\me\\\xe8\xb3\x87\xe6\x96\x99\\", "f.txt"},
      {"C:\\", "ROOT.TXT"},
      {"", "relative.txt"},
      {"docs\\", "relative.txt"},
      {"D:\\work\\", "ctl\x01name"},
  };
  ListedNames listed;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.folder + r.name);
    HostBytesCheck check;
    StoredName want;
    std::string why;
    const bool ok = input_stored_name(r.folder + r.name, true, &check, &want, &why);
    std::string path, key;
    ASSERT_EQ(ok, listed.stored(r.folder, r.name, &path, &key));
    if (!ok) continue;
    EXPECT_EQ(want.path(), path);
    EXPECT_EQ(name_key(want.path()), key);
  }
}

}  // namespace
