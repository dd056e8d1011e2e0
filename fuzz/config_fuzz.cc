// Setting lines and PELTIX.INI: the first line of the input goes through
// split_setting, the whole input becomes a PELTIX.INI that config_read takes
// from the current directory of a temporary drive C. The option lines it
// appends are compared with a plain model of the [zarbel] section.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/setting_line.h"
#include "fuzz/config_model.h"
#include "platform/dosview/drives.h"
#include "fuzz/fuzz_host.h"

namespace {

// Checks split_setting and config_read against arbitrary bytes, treating any broken expectation as
// an abort. Start-up makes one temporary folder, maps it as drive C and keeps its path in g_root
// until exit. Each run then checks the first line in padded buffers, overwrites PELTIX.INI with
// the whole input, and compares the command text read back with what model_zarbel builds from the
// same bytes.
std::string g_root;

void write_host(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  std::fclose(f);
}

void check_setting(const std::string& input) {
  std::string line = input.substr(0, input.find('\n'));
  if (line.size() > 300) line.resize(300);
  char key[kSettingTextSize + 16], value[kSettingTextSize + 16];
  std::memset(key, 0x55, sizeof key);
  std::memset(value, 0x55, sizeof value);
  int r = split_setting(line.c_str(), key, value);
  if (r != 0 && r != 1) abort();
  // The fill holds no NUL, so strnlen returns the full size unless split_setting wrote a
  // terminator. This is demanded for a result of 0 as well as 1.
  if (strnlen(key, kSettingTextSize) >= kSettingTextSize) abort();
  if (strnlen(value, kSettingTextSize) >= kSettingTextSize) abort();
  for (size_t i = kSettingTextSize; i < sizeof key; ++i)
    if (key[i] != 0x55 || value[i] != 0x55) abort();
}

std::string model_zarbel(const std::vector<std::string>& lines) {
  std::string text;
  bool in_zarbel = false;
  for (const auto& line : lines) {
    if (line[0] == '[') {
      // Each header sets the flag anew, so several matching sections add up. The match is a prefix
      // in any case: "[Zarbel2]" opens the section too.
      in_zarbel = fuzz_model::starts_ci(line, 1, "zarbel");
      continue;
    }
    if (in_zarbel && line[0] == '/') text += fuzz_model::option_piece(line);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/zb_config_fuzz.XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  g_root = tmpl;
  fuzz_map_drives("C=" + g_root, g_root);
  // The file goes first, because rmdir removes only an empty folder.
  std::atexit([] {
    unlink((g_root + "/PELTIX.INI").c_str());
    rmdir(g_root.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  check_setting(input);

  write_host(g_root + "/PELTIX.INI", input);
  CommandText text;
  if (config_read(fuzz_host(), "C:\\BIN\\ZARBEL.EXE", &text) != 1) abort();
  if (text.size() > kCommandTextMax) abort();
  if (debug_setting() != 0 && debug_setting() != 1) abort();

  std::vector<std::string> lines;
  if (fuzz_model::significant_lines(input, kLineMax, &lines)) {
    std::string want = model_zarbel(lines);
    // The exact comparison applies only when the expected text fits; the size limit above holds
    // for every input.
    if (want.size() <= kCommandTextMax && (text.overflowed() || want != text.c_str())) {
      std::fprintf(stderr, "config_read gave [%s], want [%s]\n", text.c_str(), want.c_str());
      abort();
    }
  }
  return 0;
}
