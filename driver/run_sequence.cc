#include "driver/run_sequence.h"

#include <chrono>
#include <cstring>

#include "cli/parser.h"
#include "cli/status.h"
#include "common/sjis.h"
#include "config/command_assembly.h"
#include "config/config_file.h"
#include "driver/backup_run.h"
#include "driver/command_table.h"
#include "driver/help_screen.h"
#include "driver/lister_response.h"
#include "driver/own_files.h"
#include "driver/pipeline_messages.h"
#include "driver/run_settings.h"
#include "driver/run_summary.h"
#include "driver/work_dir.h"
#include "filespec/dir_parameter.h"
#include "platform/console.h"
#include "platform/dosview/drives.h"
#include "platform/process/process.h"
#include "platform/process/self.h"
#include "platform/files/work_lock.h"
#include "search/lister_option_texts.h"

namespace {

// A file the run writes must be one file: a wildcard would become part of a
// host name ("*.LZH") instead of choosing anything.
bool holds_wildcard(const char* text) {
  for (size_t i = 0; text[i] != '\0'; ++i) {
    if (sjis_class_at(text, i) != SJIS_SINGLE) continue;
    if (text[i] == '*' || text[i] == '?' || text[i] == '[') return true;
  }
  return false;
}

bool refuse_wildcard(const FileSpec* specs, int count) {
  if (count > 0 && holds_wildcard(specs[0].raw)) {
    report_status(STS_NOTWILD, kFacility, 1, specs[0].raw);
    return true;
  }
  return false;
}

constexpr int kExitFinished = 0;
constexpr int kExitFailed = 1;

constexpr const char* kDefaultArchiveName = "UPDATE";
constexpr const char* kDefaultResponseName = "_LHA_.RES";

void set_text(FileSpec* spec, const char* value) {
  std::strncpy(spec->text, value, kSpecTextSize - 1);
  spec->text[kSpecTextSize - 1] = '\0';
}

// PRESENT sets the flag, NEGATED clears it, anything else keeps the default.
void read_switch(const char* name, uint8_t* flag) {
  StatusCode sts = cli_present(name);
  if (sts == STS_PRESENT) *flag = 1;
  else if (sts == STS_NEGATED) *flag = 0;
}

bool help_asked() {
  // Both are asked, whatever the first answer.
  bool help = cli_present("HELP") == STS_PRESENT;
  bool question = cli_present("?") == STS_PRESENT;
  return help || question;
}

// /LHA: 1 when read (or absent), 0 after a printed message.
int read_lha_options(RunSettings* s) {
  if (cli_present("LHA") != STS_PRESENT) return 1;
  // Read into room for any value the command text can hold, so that a value
  // that is too long is named as such instead of being cut.
  char value[kCommandTextMax + 1] = {};
  StatusCode sts = cli_get_value("LHA", value, sizeof value);
  if (sts != STS_NORMAL) {
    report_status_naming(sts, kFacility, "LHA");
    return 0;
  }
  if (std::strlen(value) > kLhaOptionsSize - 1) {
    print_pipeline_message(PipelineMsg::kLhaOptionsTooLong);
    return 0;
  }
  std::strcpy(s->lha_options, value);
  s->opt_lha = 1;
  return 1;
}

// Steps up to the pipeline; 1 to go on, 0 to stop with kExitFailed.
int prepare(Host& host, int argc, char** argv, RunSettings* s) {
  if (!settle_work_dir(host, s->work_dir, sizeof s->work_dir)) return 0;

  s->command_text.clear();
  // PELTIX.INI beside the program: where the host says the program is, since
  // argv0 may be a bare name found on PATH or a symbolic link.
  std::string own_path;
  if (!program_own_path(host, &own_path)) own_path = argc > 0 ? argv[0] : "";
  config_read(host, own_path.c_str(), &s->command_text);  // a missing file is no fault
  if (!assemble_command_text(host, argc, argv, &s->command_text)) return 0;

  StatusCode sts = cli_parse(COMMAND_TABLE, s->command_text.c_str());
  if (sts != STS_NORMAL) {
    report_status_naming(sts, kFacility, cli_refused_text());
    return 0;
  }
  if (help_asked()) {
    print_help();
    return 0;
  }

  if (!build_lister_option_texts(&s->sort_given, s->sort_text, &s->since_given, s->since_text,
                                 &s->before_given, s->before_text, &s->exclude_count,
                                 s->exclude_text, host, kFacility)) {
    return 0;
  }
  if (!get_dir_parameter(host, "INP1", &s->start_dir_count, s->start_dirs, kFacility)) return 0;
  if (!get_dir_parameter(host, "INP2", &s->archive_name_count, s->archive_name, kFacility)) return 0;
  if (refuse_wildcard(s->archive_name, s->archive_name_count)) return 0;
  if (s->archive_name_count == 0) set_text(&s->archive_name[0], kDefaultArchiveName);
  if (!get_dir_parameter(host, "INP3", &s->response_name_count, s->response_name, kFacility)) return 0;
  if (refuse_wildcard(s->response_name, s->response_name_count)) return 0;
  if (s->response_name_count == 0) set_text(&s->response_name[0], kDefaultResponseName);

  read_switch("EXEC", &s->opt_exec);
  read_switch("DELETE", &s->opt_delete);
  read_switch("KEEP", &s->opt_keep);
  read_switch("RECURSE", &s->opt_recurse);
  read_switch("XDIR", &s->opt_xdir);
  return read_lha_options(s);
}

// Takes the work directory for this run alone. 1, or 0 after a message.
int lock_work_dir(Host& host, const RunSettings& s, WorkLock* lock) {
  std::string path = std::string(s.work_dir) + kWorkLockName;
  switch (lock->take(host, path)) {
    case WorkLockState::kHeld:
      return 1;
    case WorkLockState::kBusy:
      print_pipeline_message(PipelineMsg::kWorkDirBusy, {s.work_dir});
      return 0;
    case WorkLockState::kNotCreated:
      break;
  }
  // The lock is the run's own business: a work directory that takes no
  // file is told as the lister's response file has always told it.
  print_pipeline_message(PipelineMsg::kOutputNotCreated, {std::string(s.work_dir) + kListerResponseName});
  return 0;
}

}  // namespace

int zarbel_run(Host& host, int argc, char** argv) {
  // Before any child: a stop ends the child and cleans up instead of
  // leaving both behind.
  catch_stop_signals();
  const auto started = std::chrono::steady_clock::now();
  drives_init(host);
  console_init(host);
  RunSettings& s = run_settings();
  int ready = prepare(host, argc, argv, &s);
  cli_release();  // also after a failure: the parser's storage goes in every case
  if (!ready) return kExitFailed;
  WorkLock lock;  // held until the last intermediate file is gone
  if (!lock_work_dir(host, s, &lock)) return kExitFailed;
  BackupResult result = run_backup(host, s);
  print_run_summary(result, s, started);
  return result == BackupResult::kDone ? kExitFinished : kExitFailed;
}
