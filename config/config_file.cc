#include "config/config_file.h"

#include <cstring>
#include <string>

#include "config/command_assembly.h"
#include "config/program_dir.h"
#include "config/setting_line.h"
#include "platform/files/dir_trust.h"

namespace {

int16_t g_debug_setting = 0;
// The text that the running config_read fills; the handlers only run inside it.
CommandText* g_options_target = nullptr;

int peltix_handler(LineFile* file, int16_t /*argument*/) { return read_common_settings(file, &g_debug_setting); }

int zarbel_handler(LineFile* file, int16_t /*argument*/) {
  if (g_options_target == nullptr) return 0;
  return read_option_lines(file, g_options_target);
}

}  // namespace

const SectionEntry SECTION_TABLE[kSectionTableCount] = {
    {"peltix", peltix_handler, -1},
    {"zarbel", zarbel_handler, -1},
};

int debug_setting() { return g_debug_setting; }

int read_common_settings(LineFile* file, int16_t* debug) {
  char line[kLineBufferSize];
  while (lf_next_line(file, line)) {
    if (file->line_rest) continue;
    if (line[0] == '[') {
      lf_unread(file, line);
      return 1;
    }
    char key[kSettingTextSize];
    char value[kSettingTextSize];
    split_setting(line, key, value);
    if (std::strcmp(key, "DEBUG") == 0) *debug = std::strcmp(value, "ON") == 0 ? 1 : 0;
  }
  return 0;
}

int config_read(Host& host, const char* argv0, CommandText* text) {
  // The record refers to the path text, so the text outlives it.
  std::string beside_program;
  LineFile file;
  // Settings from a folder that others may write into are not taken.
  if (!current_dir_trusted() || !lf_open(host, &file, kConfigFileName, "r")) {
    // A program folder that cannot be told would mean the current directory
    // again, which has had its turn.
    std::string dir = program_directory(host, argv0);
    if (dir.empty()) return 0;
    beside_program = dir + kConfigFileName;
    if (!lf_open(host, &file, beside_program.c_str(), "r")) return 0;
  }
  g_options_target = text;
  int result = read_sections(&file, SECTION_TABLE, kSectionTableCount, nullptr);
  g_options_target = nullptr;
  lf_close(&file);
  return result;
}
