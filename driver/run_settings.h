// What one run of the backup driver decides: filled by the run sequence,
// read by the pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/command_text.h"
#include "filespec/file_spec.h"
#include "search/lister_option_texts.h"

constexpr size_t kWorkDirSize = 81;        // 80 characters and the NUL
constexpr size_t kLhaOptionsSize = 129;    // 128 characters and the NUL

extern const char* const kFacility;        // "ZARBEL"
extern const char* const kVersion;         // "1.2"

struct RunSettings {
  int16_t start_dir_count = 0;
  int16_t response_name_count = 0;
  int16_t archive_name_count = 0;
  uint8_t opt_exec = 1;
  uint8_t opt_delete = 1;
  uint8_t opt_keep = 0;
  uint8_t opt_recurse = 1;
  uint8_t opt_xdir = 1;
  uint8_t opt_lha = 0;
  std::string lister_output_path;        // any length: the work directory plus "_TEMP_.DAT"
  FileSpec start_dirs[kMaxSpecValues] = {};
  FileSpec response_name[kMaxSpecValues] = {};
  FileSpec archive_name[kMaxSpecValues] = {};
  int16_t sort_given = 0;
  char sort_text[kSortTextSize] = {};
  int16_t since_given = 0;
  char since_text[kDateTextSize] = {};
  int16_t before_given = 0;
  char before_text[kDateTextSize] = {};
  int16_t exclude_count = 0;
  char exclude_text[kExcludeTextSize] = {};
  char lha_options[kLhaOptionsSize] = {};
  CommandText command_text;
  char work_dir[kWorkDirSize] = {};
};

// The run's settings (one per process).
RunSettings& run_settings();
