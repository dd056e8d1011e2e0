#include "driver/lister_response.h"

#include "config/line_file.h"
#include "driver/pipeline_messages.h"
#include "platform/files/files.h"
#include "platform/process/process.h"

const char* const LISTER_NAMES[kListerNameCount] = {"KOLP.EXE", "KOLPB.EXE", "KOLPP.EXE"};
const char* const kListerResponseName = "_KOLP_.RES";
const char* const kListerListName = "_TEMP_.DAT";

std::vector<std::string> lister_response_lines(const RunSettings& s, const std::string& list_path) {
  std::vector<std::string> lines;
  lines.push_back("/BAT/NOHEAD/NOTRAIL");
  lines.push_back("/OUT=" + list_path);
  if (s.opt_recurse == 1) lines.push_back(std::string("/") + "RECURSE");
  if (s.sort_given == 1) lines.push_back(s.sort_text);
  if (s.since_given == 1) {
    lines.push_back(s.since_text);
  } else {
    lines.push_back(std::string("/") + "SINCE");  // the lister picks the date
  }
  if (s.before_given == 1) lines.push_back(s.before_text);
  if (s.exclude_count != 0) lines.push_back(s.exclude_text);
  return lines;
}

std::string find_lister(Host& host) {
  std::string found;
  for (const char* name : LISTER_NAMES) {
    if (search_file(host, name, &found)) return name;
  }
  return "";
}

int write_lister_response(Host& host, const RunSettings& s, std::string* command_line,
                          std::string* response_path, std::string* list_path) {
  *response_path = std::string(s.work_dir) + kListerResponseName;
  *list_path = std::string(s.work_dir) + kListerListName;

  // Made new, the run's own: a file another user left there (a shared
  // TMP) is never written, or they could change what the lister is told.
  LineFile file;
  if (!lf_open_write(host, &file, response_path->c_str(), "wx")) {
    print_pipeline_message(PipelineMsg::kOutputNotCreated, {*response_path});
    report_not_own(file.open_status, *response_path);
    return 0;
  }
  bool written = true;
  for (const std::string& line : lister_response_lines(s, *list_path)) {
    if (!lf_write_line(&file, line.c_str(), 1)) {
      written = false;
      break;
    }
  }
  // A full disk may show only when the buffer is flushed at the close.
  if (!lf_close(&file)) written = false;
  if (!written) {
    print_pipeline_message(PipelineMsg::kWriteError, {*response_path});
    delete_file(response_path->c_str());
    return 0;
  }

  std::string lister = find_lister(host);
  if (lister.empty()) {
    print_pipeline_message(PipelineMsg::kNoLister);
    delete_file(response_path->c_str());
    return 0;
  }
  *command_line = lister + " @" + *response_path + " ";
  return 1;
}
