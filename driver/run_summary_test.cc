/*
 * Checks the closing line's text with fixed seconds, so no clock is involved.
 */
#include "driver/run_summary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/cp932.h"

namespace {

// RunSettings starts with opt_exec at 1, so the first checks describe runs with LHA. Clearing it
// later turns the same kDone result into the line for a run without LHA.
TEST(RunSummaryTest, OneLineForAFinishedRunOnly) {
  RunSettings s;
  std::strcpy(s.archive_name[0].text, "C:\\BAK\\UPDATE");
  EXPECT_EQ(run_summary_line(BackupResult::kFailed, s, 1.0, true), "");
  EXPECT_EQ(run_summary_line(BackupResult::kDone, s, 6.24, true),
            "\n\x1b[33mBackup finished in 6.2 s: C:\\BAK\\UPDATE.LZH\n\x1b[m");
  EXPECT_EQ(run_summary_line(BackupResult::kDone, s, 6.24, false),
            cp932_text("\n\x1b[33mバックアップが終了しました(6.2 秒)。アーカイブ: ") + "C:\\BAK\\UPDATE.LZH\n\x1b[m");
  EXPECT_NE(run_summary_line(BackupResult::kPartial, s, 1, true).find("left out"), std::string::npos);
  s.opt_exec = 0;
  EXPECT_NE(run_summary_line(BackupResult::kDone, s, 1, true).find("LHA not run"), std::string::npos);
}

}  // namespace
