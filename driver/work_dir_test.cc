/*
 * Runs make_work_dir through a table of TMP values and current directories, checking both the
 * result code and the text left in out. Both inputs are plain arguments, so the process
 * environment plays no part.
 */
#include "driver/work_dir.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/run_settings.h"

namespace {

// dir is the expected output for failures too: the rejected text with its backslash for kTooLong,
// empty for kNoCurrentDir.
struct WorkDirCase {
  const char* name;
  std::optional<std::string> tmp;
  const char* cwd;
  WorkDirResult result;
  std::string dir;
};

TEST(MakeWorkDir, Table) {
  // With the backslash this gives 80 characters, exactly kWorkDirSize - 1; the row that adds "B"
  // reaches 81 and is refused.
  const std::string seventy_nine(79, 'A');
  // A named variable because the table keeps only its c_str() pointer, which must stay valid
  // through the loop.
  const std::string long_cwd = "C:\\" + std::string(90, 'D');
  const WorkDirCase cases[] = {
      {"TMP without backslash", "C:\\TEMP", "C:\\X", WorkDirResult::kOk, "C:\\TEMP\\"},
      {"TMP with backslash", "C:\\TEMP\\", "C:\\X", WorkDirResult::kOk, "C:\\TEMP\\"},
      {"TMP empty", "", "C:\\X", WorkDirResult::kOk, "\\"},
      {"TMP ending in a slash", "C:\\TEMP/", nullptr, WorkDirResult::kOk, "C:\\TEMP/\\"},
      {"root current directory", std::nullopt, "C:\\", WorkDirResult::kOk, "C:\\"},
      {"current directory", std::nullopt, "C:\\WORK", WorkDirResult::kOk, "C:\\WORK\\"},
      {"no current directory", std::nullopt, nullptr, WorkDirResult::kNoCurrentDir, ""},
      // 0x95 0x5C is one character: its second byte is no separator.
      {"double-byte name ending in 0x5C", "C:\\\x95\x5C", nullptr, WorkDirResult::kOk,
       "C:\\\x95\x5C\\"},
      {"79 characters and the backslash fit", seventy_nine, nullptr, WorkDirResult::kOk,
       seventy_nine + "\\"},
      {"80 characters and the backslash do not", seventy_nine + "B", nullptr,
       WorkDirResult::kTooLong, seventy_nine + "B\\"},
      {"long current directory", std::nullopt, long_cwd.c_str(), WorkDirResult::kTooLong,
       long_cwd + "\\"},
  };
  for (const WorkDirCase& c : cases) {
    std::string out;
    EXPECT_EQ(make_work_dir(c.tmp, c.cwd, &out), c.result) << c.name;
    EXPECT_EQ(out, c.dir) << c.name;
    // Only accepted directories obey the limit; kTooLong hands back the longer text.
    if (c.result == WorkDirResult::kOk) {
      EXPECT_LE(out.size(), kWorkDirSize - 1) << c.name;
    }
  }
}

}  // namespace
