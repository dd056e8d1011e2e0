#include "driver/run_summary.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <optional>
#include <string>

#include "common/cp932.h"

namespace {

class LocaleVars {
 public:
  LocaleVars() {
    for (size_t i = 0; i < 3; ++i) {
      const char* v = getenv(kNames[i]);
      saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
    }
  }
  ~LocaleVars() {
    for (size_t i = 0; i < 3; ++i) set(kNames[i], saved_[i]);
  }
  void set(const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::optional<std::string> saved_[3];
};

TEST(RunSummaryTest, LanguageFollowsTheFirstLocaleVariableSet) {
  struct Case {
    std::optional<std::string> lc_all, lc_messages, lang;
    bool english;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, false},
      {"C", std::nullopt, "en_US.UTF-8", false},
      {"C.UTF-8", std::nullopt, std::nullopt, false},
      {"POSIX", std::nullopt, std::nullopt, false},
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", false},
      {std::nullopt, "ja_JP.eucJP", "en_US.UTF-8", false},
      {std::nullopt, std::nullopt, "en_US.UTF-8", true},
      {"", "de_DE.UTF-8", "ja_JP.UTF-8", true},
      {"en_GB", std::nullopt, "ja_JP.UTF-8", true},
      {std::nullopt, std::nullopt, "java", true},
  };
  LocaleVars vars;
  for (const Case& c : cases) {
    vars.set("LC_ALL", c.lc_all);
    vars.set("LC_MESSAGES", c.lc_messages);
    vars.set("LANG", c.lang);
    EXPECT_EQ(run_texts_in_english(), c.english)
        << c.lc_all.value_or("-") << " " << c.lc_messages.value_or("-") << " " << c.lang.value_or("-");
  }
}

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
