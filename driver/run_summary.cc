/*
 * Makes the closing line of a run and prints it. The result and the /NOEXEC setting choose an
 * Ending, which selects a row of kTexts, and filled puts in the seconds and the archive's name.
 * Building the text is separate from reading the clock and writing, so it can be called with fixed
 * values.
 */
#include "driver/run_summary.h"

#include <cstdio>

#include "common/cp932.h"
#include "driver/own_files.h"
#include "platform/console.h"

namespace {

enum class Ending { kDone, kPartial, kNotRun };

struct SummaryText {
  Ending ending;
  const char* japanese;  // UTF-8 here, cp932 when printed; %s: seconds, then the archive
  const char* english;
};

// Arguments are placed by position, so both languages must name the seconds first and the archive
// second.
constexpr SummaryText kTexts[] = {
    {Ending::kDone, "\n\x1b[33mバックアップが終了しました(%s 秒)。アーカイブ: %s\n\x1b[m",
     "\n\x1b[33mBackup finished in %s s: %s\n\x1b[m"},
    {Ending::kPartial,
     "\n\x1b[33mバックアップが終了しました(%s 秒)。格納できなかった項目があります(上に表示)。アーカイブ: %s\n\x1b[m",
     "\n\x1b[33mBackup finished in %s s, with entries left out (named above): %s\n\x1b[m"},
    {Ending::kNotRun, "\n\x1b[33mﾘｽﾄを作成しました(%s 秒)。LHA は起動していません(/NOEXEC)。%s\n\x1b[m",
     "\n\x1b[33mLists made in %s s; LHA not run (/NOEXEC), %s not written\n\x1b[m"},
};

std::string filled(const std::string& tmpl, const std::string& first, const std::string& second) {
  std::string out;
  const std::string* args[] = {&first, &second};
  size_t next = 0;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '%' && i + 1 < tmpl.size() && tmpl[i + 1] == 's' && next < 2) {
      out += *args[next++];
      ++i;
    } else {
      out.push_back(tmpl[i]);
    }
  }
  return out;
}

}  // namespace

std::string run_summary_line(BackupResult result, const RunSettings& s, double seconds, bool english) {
  if (result == BackupResult::kFailed) return {};
  // opt_exec is looked at first: without LHA the line says so, even if the result is kPartial.
  Ending e = s.opt_exec != 1 ? Ending::kNotRun : result == BackupResult::kPartial ? Ending::kPartial : Ending::kDone;
  char secs[32];
  // One decimal is shown, so 6.24 becomes "6.2"; a negative time is shown as 0.0.
  std::snprintf(secs, sizeof secs, "%.1f", seconds < 0 ? 0.0 : seconds);
  for (const SummaryText& t : kTexts) {
    if (t.ending != e) continue;
    // The English text is ASCII, so its bytes are the same in cp932.
    return filled(english ? std::string(t.english) : cp932_text(t.japanese), secs,
                  archive_file_name(s.archive_name[0].text));
  }
  return {};
}

void print_run_summary(BackupResult result, const RunSettings& s, std::chrono::steady_clock::time_point started) {
  // A steady clock keeps the duration right when the system time is changed during the run.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string line = run_summary_line(result, s, seconds, messages_in_english());
  if (line.empty()) return;
  console_write(ConsoleStream::kErr, line);
  console_flush(ConsoleStream::kErr);
}
