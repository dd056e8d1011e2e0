/*
 * Answers a lone --help, -h or --version and flushes standard output before returning true; for
 * other arguments it writes nothing and returns false.
 */
#include "cli/standard_options.h"

#include <cstring>
#include <string>

#include "platform/console.h"

const char* project_version() { return ZARBEL_PROJECT_VERSION; }

bool answer_standard_option(int argc, char** argv, const char* program, void (*print_usage)()) {
  // argc counts the program name, so 2 means one argument.
  if (argc != 2 || argv[1] == nullptr) return false;
  const char* word = argv[1];
  if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
    print_usage();
    console_flush(ConsoleStream::kOut);
    return true;
  }
  if (std::strcmp(word, "--version") == 0) {
    out_write(std::string(program) + " " + project_version() + "\n");
    console_flush(ConsoleStream::kOut);
    return true;
  }
  return false;
}
