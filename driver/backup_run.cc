#include "driver/backup_run.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/sjis.h"
#include "config/line_file.h"
#include "driver/command_runner.h"
#include "driver/lister_response.h"
#include "driver/pipeline_messages.h"
#include "filespec/markers.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr int kListerFailed = 1;          // the lister has reported why
constexpr const char* kDirMark = "<DIR>";
constexpr size_t kShownLinePart = 40;     // of a refused list line, in the message

// Every path below is an intermediate file of this run.
void remove_file(const std::string& path) { delete_file(path.c_str()); }

// Runs the lister; 1 when its list may be read. Removes what /KEEP does not keep.
int run_lister(const RunSettings& s, const std::string& command_line, const std::string& lister_name,
               const std::string& response_path, const std::string& list_path) {
  // Words past the runner's limit would be dropped: refuse rather than run
  // the lister on part of the start directories.
  if (count_command_words(command_line) > kMaxCommandWords) {
    print_pipeline_message(PipelineMsg::kTooManyWords, {command_line});
    if (!s.opt_keep) remove_file(response_path);
    return 0;
  }
  // A list left by an earlier /KEEP run must never pass for this run's.
  remove_file(list_path);
  if (file_exists(list_path.c_str())) {
    print_pipeline_message(PipelineMsg::kOldListNotRemoved, {list_path});
    if (!s.opt_keep) remove_file(response_path);
    return 0;
  }

  print_pipeline_message(PipelineMsg::kCollecting, {command_line});
  int result = run_command(command_line);

  if (result == kListerFailed || result == kStartFailed || result == kKilledBySignal) {
    if (result == kStartFailed) print_pipeline_message(PipelineMsg::kListerNotStarted, {lister_name});
    if (result == kKilledBySignal) print_pipeline_message(PipelineMsg::kListerKilled, {lister_name});
    if (!s.opt_keep) {
      remove_file(list_path);
      remove_file(response_path);
    }
    return 0;
  }
  if (!s.opt_keep) remove_file(response_path);
  return 1;
}

// Copies the file lines of the list into LHA's response file. 1, or 0 after
// a printed message.
int convert_list(LineFile* list, LineFile* response) {
  char line[kLineBufferSize];
  while (lf_next_line(list, line)) {
    // A path cut into pieces would name files that do not exist.
    if (list->line_cut || list->line_rest) {
      size_t shown = std::min(std::strlen(line), kShownLinePart);
      if (shown > 0 && sjis_class_at(line, shown - 1) == SJIS_LEAD) --shown;  // whole characters
      print_pipeline_message(PipelineMsg::kListLineTooLong, {std::string_view(line, shown)});
      return 0;
    }
    trim_trailing_blanks(line);
    if (line[0] == '\0') continue;
    if (std::strstr(line, kDirMark) != nullptr) continue;
    if (!lf_write_line(response, line, 1)) {
      print_pipeline_message(PipelineMsg::kWriteError);
      return 0;
    }
  }
  return 1;
}

// Runs LHA; 1 when it ended with exit code 0.
int run_lha(const RunSettings& s, const std::string& response_path) {
  std::string command_line = lha_command_line(s, response_path);
  // Dropped words would lose the archive or response name; the response
  // file stays for a run by hand.
  if (count_command_words(command_line) > kMaxCommandWords) {
    print_pipeline_message(PipelineMsg::kTooManyWords, {command_line});
    return 0;
  }
  print_pipeline_message(PipelineMsg::kStartingLha, {command_line});
  int result = run_command(command_line);
  if (result == 0) return 1;
  // The response file stays so that the user can run LHA again by hand.
  if (result == kStartFailed) {
    print_pipeline_message(PipelineMsg::kLhaNotStarted, {response_path});
  } else if (result == kKilledBySignal) {
    print_pipeline_message(PipelineMsg::kLhaKilled, {response_path});
  } else {
    print_pipeline_message(PipelineMsg::kLhaFailed, {std::to_string(result), response_path});
  }
  return 0;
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

int run_backup(const RunSettings& s) {
  std::string command_line, lister_response, list_path;
  if (!write_lister_response(s, &command_line, &lister_response, &list_path)) return 0;
  std::string lister_name = command_line.substr(0, command_line.find(' '));

  for (int i = 0; i < s.start_dir_count; ++i) {
    if (i > 0) command_line += " ";
    command_line += s.start_dirs[i].raw;
  }
  if (!run_lister(s, command_line, lister_name, lister_response, list_path)) return 0;

  std::string response_path = lha_response_path(s);

  LineFile list;
  if (!lf_open(&list, list_path.c_str(), "r")) {
    print_pipeline_message(PipelineMsg::kNothingToBackUp);
    return 0;
  }
  LineFile response;
  if (!lf_open(&response, response_path.c_str(), "w")) {
    print_pipeline_message(PipelineMsg::kLhaResponseNotOpened);
    lf_close(&list);
    return 0;
  }
  print_pipeline_message(PipelineMsg::kMakingLhaResponse, {response_path});

  bool converted = convert_list(&list, &response);
  lf_close(&list);
  // A full disk may show only when the last buffer is written at the close.
  if (!lf_close(&response) && converted) {
    print_pipeline_message(PipelineMsg::kWriteError);
    converted = false;
  }
  if (!s.opt_keep) remove_file(list_path);
  if (!converted) {
    remove_file(response_path);
    return 0;
  }

  if (s.opt_exec == 1 && !run_lha(s, response_path)) return 0;
  if (s.opt_delete == 1) remove_file(response_path);
  return 1;
}

int run_backup() { return run_backup(run_settings()); }
