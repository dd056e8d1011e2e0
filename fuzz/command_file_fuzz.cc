// "@" command files: the input is the file, read for the program ZARBEL.
// What it contributes is compared with a plain model: the option lines above
// the first header when the first significant line is no header, else those
// of the first section whose header begins with the program's name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/command_assembly.h"
#include "fuzz/config_model.h"
#include "platform/dosview/drives.h"
#include "fuzz/fuzz_host.h"

namespace {

std::string g_root;

std::string model(const std::vector<std::string>& lines) {
  std::string text;
  size_t i = 0;
  if (!lines.empty() && lines[0][0] == '[') {
    while (i < lines.size() && !(lines[i][0] == '[' && fuzz_model::starts_ci(lines[i], 1, "ZARBEL"))) ++i;
    if (i == lines.size()) return text;
    ++i;
  }
  for (; i < lines.size() && lines[i][0] != '['; ++i) {
    if (lines[i][0] == '/') text += fuzz_model::option_piece(lines[i]);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/zb_cmdfile_fuzz.XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  g_root = tmpl;
  fuzz_map_drives("C=" + g_root, g_root);
  std::atexit([] {
    unlink((g_root + "/OPTS.CMD").c_str());
    rmdir(g_root.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  FILE* f = std::fopen((g_root + "/OPTS.CMD").c_str(), "wb");
  if (!f) abort();
  if (size && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);

  CommandText text;
  if (read_command_file(fuzz_host(), "ZARBEL", "C:\\OPTS.CMD", &text) != 1) abort();
  if (text.size() > kCommandTextMax) abort();

  std::vector<std::string> lines;
  if (fuzz_model::significant_lines(input, kLineMax, &lines)) {
    std::string want = model(lines);
    if (want.size() <= kCommandTextMax && (text.overflowed() || want != text.c_str())) {
      std::fprintf(stderr, "read_command_file gave [%s], want [%s]\n", text.c_str(), want.c_str());
      abort();
    }
  }
  return 0;
}
