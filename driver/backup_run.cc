#include "driver/backup_run.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "common/sjis.h"
#include "config/line_file.h"
#include "driver/command_runner.h"
#include "driver/list_reader.h"
#include "driver/lister_response.h"
#include "driver/own_files.h"
#include "driver/pipeline_messages.h"
#include "filespec/markers.h"
#include "platform/dosview/env.h"
#include "platform/files/files.h"
#include "platform/forwarding_host.h"
#include "platform/process/process.h"

namespace {

// Lister exit codes.
constexpr int kListerFailed = 1;          // the lister has reported why
constexpr int kListerPartial = 3;         // entries left out, each named
// LHA exit codes.
constexpr int kLhaPartial = 1;            // archive written, files left out, each named

constexpr const char* kDirMark = "<DIR>";
constexpr size_t kShownLinePart = 40;     // of a refused list line, in the message

enum class Step { kStop, kGoOn, kGoOnPartial };

// Every path below is an intermediate file of this run.
void remove_file(const std::string& path) { delete_file(path.c_str()); }

// True (after the message) when a stop signal has come.
bool stopped() {
  int sig = stop_signal();
  if (sig == 0) return false;
  print_pipeline_message(PipelineMsg::kStopped, {std::to_string(sig)});
  return true;
}

// Runs the lister. Removes what /KEEP does not keep.
Step run_lister(Host& host, const RunSettings& s, const std::string& command_line, const std::string& lister_name,
                const std::string& response_path, const std::string& list_path) {
  // Words past the runner's limit would be dropped: refuse rather than run
  // the lister on part of the start directories.
  if (count_command_words(command_line) > kMaxCommandWords) {
    print_pipeline_message(PipelineMsg::kTooManyWords, {command_line});
    if (!s.opt_keep) remove_file(response_path);
    return Step::kStop;
  }
  // A list left by an earlier /KEEP run must never pass for this run's.
  remove_file(list_path);
  if (file_exists(list_path.c_str())) {
    print_pipeline_message(PipelineMsg::kOldListNotRemoved, {list_path});
    if (!s.opt_keep) remove_file(response_path);
    return Step::kStop;
  }

  print_pipeline_message(PipelineMsg::kCollecting, {command_line});
  // The archive that the run updates is its state (with folder names
  // stored): the lister alone is told, and one the user set is not passed
  // on when it is not.
  int result;
  {
    std::optional<std::string> state;
    if (s.opt_xdir == 1) state = archive_file_name(s.archive_name[0].text);
    // Passed through the start, so this process's own environment stays as it is.
    EnvOverlayHost lister_host(host, {{kStateArchiveVariable, state}});
    result = run_command(lister_host, command_line);
  }

  bool stop = stopped();
  if (stop || result == kListerFailed || result == kStartFailed || result == kKilledBySignal) {
    if (!stop && result == kStartFailed) print_pipeline_message(PipelineMsg::kListerNotStarted, {lister_name});
    if (!stop && result == kKilledBySignal) print_pipeline_message(PipelineMsg::kListerKilled, {lister_name});
    if (!s.opt_keep) {
      remove_file(list_path);
      remove_file(response_path);
    }
    return Step::kStop;
  }
  if (!s.opt_keep) remove_file(response_path);
  return result == kListerPartial ? Step::kGoOnPartial : Step::kGoOn;
}

// Shows the start of a refused line, in whole characters.
void report_long_line(const std::string& line) {
  size_t shown = std::min(line.size(), kShownLinePart);
  if (shown > 0 && sjis_class_at(line.c_str(), shown - 1) == SJIS_LEAD) --shown;
  print_pipeline_message(PipelineMsg::kListLineTooLong, {std::string_view(line.data(), shown)});
}

// Copies the file lines of the list, less this run's own files, into LHA's
// response file: folders stay out, since LHA would take all below a folder
// it is given (with -x it stores the folders on each file's path itself).
// True, or false after a printed message.
bool convert_list(ListReader* list, const std::string& list_path, const OwnFiles& own, LineFile* response,
                  long* files) {
  std::string line;
  for (;;) {
    switch (list->next(&line)) {
      case ListLine::kEnd:
        return true;
      case ListLine::kReadError:
        print_pipeline_message(PipelineMsg::kListNotRead, {list_path});
        return false;
      case ListLine::kTooLong:
        // A path cut short would name a file that does not exist.
        report_long_line(line);
        return false;
      case ListLine::kEntry:
        break;
    }
    if (line.find(kDirMark) != std::string::npos) continue;
    if (own.names_own_file(line)) continue;
    if (!lf_write_line(response, line.c_str(), 1)) {
      print_pipeline_message(PipelineMsg::kWriteError);
      return false;
    }
    ++*files;
  }
}

// Runs LHA. The response file stays after a fault, so that the user can run
// LHA again by hand; it goes after a stop unless /KEEP.
Step run_lha(Host& host, const RunSettings& s, const std::string& response_path) {
  std::string command_line = lha_command_line(s, response_path);
  // Dropped words would lose the archive or response name.
  if (count_command_words(command_line) > kMaxCommandWords) {
    print_pipeline_message(PipelineMsg::kTooManyWords, {command_line});
    return Step::kStop;
  }
  print_pipeline_message(PipelineMsg::kStartingLha, {command_line});
  bool direct = false;
  int result = run_command(host, command_line, &direct);
  if (stopped()) {
    if (!s.opt_keep) remove_file(response_path);
    return Step::kStop;
  }
  if (result == 0) return Step::kGoOn;
  // Through the interpreter, exit code 1 may be the interpreter's own fault
  // (no LHA at all): only LHA itself says that it left files out.
  if (result == kLhaPartial && direct) {
    print_pipeline_message(PipelineMsg::kLhaLeftOut, {response_path});
    return Step::kGoOnPartial;
  }
  if (result == kStartFailed) {
    print_pipeline_message(PipelineMsg::kLhaNotStarted, {response_path});
  } else if (result == kKilledBySignal) {
    print_pipeline_message(PipelineMsg::kLhaKilled, {response_path});
  } else {
    print_pipeline_message(PipelineMsg::kLhaFailed, {std::to_string(result), response_path});
  }
  return Step::kStop;
}

void report_lister_left_out(const std::optional<long>& count) {
  if (count) {
    print_pipeline_message(PipelineMsg::kListerLeftOut, {std::to_string(*count)});
  } else {
    print_pipeline_message(PipelineMsg::kListerLeftSome);
  }
}

}  // namespace

void trim_trailing_blanks(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && is_white(text[n - 1])) --n;
  text[n] = '\0';
}

std::string lha_response_path(const RunSettings& s) {
  const char* name = s.response_name[0].text;
  std::string prefix;
  split_dir_prefix(&prefix, name);
  if (prefix.empty()) return std::string(s.work_dir) + name;
  return name;
}

std::string lha_command_line(const RunSettings& s, const std::string& response_path) {
  std::string line = "LHA a ";
  if (s.opt_xdir == 1) line += "-x";
  if (s.opt_lha == 1) {
    if (s.opt_xdir == 0) line += "-";
    line += s.lha_options;
  }
  line += " ";
  line += s.archive_name[0].text;
  line += " @";
  line += response_path;
  return line;
}

BackupResult run_backup(Host& host, const RunSettings& s) {
  if (stopped()) return BackupResult::kFailed;
  std::string command_line, lister_response, list_path;
  if (!write_lister_response(host, s, &command_line, &lister_response, &list_path)) {
    return BackupResult::kFailed;
  }
  std::string lister_name = command_line.substr(0, command_line.find(' '));

  for (int i = 0; i < s.start_dir_count; ++i) {
    if (i > 0) command_line += " ";
    command_line += s.start_dirs[i].raw;
  }
  Step listed = run_lister(host, s, command_line, lister_name, lister_response, list_path);
  if (listed == Step::kStop) return BackupResult::kFailed;

  std::string response_path = lha_response_path(s);
  OwnFiles own;
  own.add(std::string(s.work_dir) + kWorkLockName);
  own.add(lister_response);
  own.add(list_path);
  own.add(response_path);
  own.add(archive_file_name(s.archive_name[0].text));

  // The list is read only when no one but this user can have written it.
  ListReader list;
  if (!list.open(host, list_path)) {
    print_pipeline_message(PipelineMsg::kNothingToBackUp);
    report_not_own(list.open_status(), list_path);
    return BackupResult::kFailed;
  }
  LineFile response;
  if (!lf_open_write(host, &response, response_path.c_str(), "wx")) {
    print_pipeline_message(PipelineMsg::kLhaResponseNotOpened, {response_path});
    report_not_own(response.open_status, response_path);
    return BackupResult::kFailed;
  }
  print_pipeline_message(PipelineMsg::kMakingLhaResponse, {response_path});

  long files = 0;
  bool converted = convert_list(&list, list_path, own, &response, &files);
  std::optional<long> left_out = list.left_out();
  list.close();
  // A full disk may show only when the last buffer is written at the close.
  if (!lf_close(&response) && converted) {
    print_pipeline_message(PipelineMsg::kWriteError, {response_path});
    converted = false;
  }
  if (!s.opt_keep) remove_file(list_path);
  if (!converted || stopped()) {
    if (!converted || !s.opt_keep) remove_file(response_path);
    return BackupResult::kFailed;
  }

  Step archived = Step::kGoOn;
  if (s.opt_exec == 1) {
    // LHA reads the file by name: it must still be the very file written.
    LineFile check;
    if (!lf_open_own(host, &check, response_path.c_str(), &response.identity)) {
      print_pipeline_message(PipelineMsg::kLhaResponseNotOpened, {response_path});
      report_not_own(check.open_status, response_path);
      return BackupResult::kFailed;
    }
    lf_close(&check);
    archived = run_lha(host, s, response_path);
    if (archived == Step::kStop) return BackupResult::kFailed;
  }
  // After LHA left files out, its response file stays for a rerun by hand.
  if (s.opt_delete == 1 && archived == Step::kGoOn) remove_file(response_path);
  if (listed == Step::kGoOnPartial) report_lister_left_out(left_out);
  bool partial = listed == Step::kGoOnPartial || archived == Step::kGoOnPartial;
  // LHA's own line names its archive only; the run's end is the driver's to say.
  if (!partial && s.opt_exec == 1 && files == 0) print_pipeline_message(PipelineMsg::kNothingChanged);
  return partial ? BackupResult::kPartial : BackupResult::kDone;
}

