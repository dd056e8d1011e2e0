#include "tests/testutil/console_setup.h"

#include "tests/testutil/fault_host.h"

namespace testutil {

namespace {

FaultHost& console_host() {
  static FaultHost* host = new FaultHost;  // never destroyed: the console may write until the end
  return *host;
}

}  // namespace

void console_language(bool english) {
  FaultHost& h = console_host();
  // LC_ALL would also choose the character set: the language alone moves.
  h.fix_env("LC_ALL", std::nullopt);
  h.fix_env("LC_MESSAGES", english ? "en_US" : "C");
  console_init(h);
}

void console_terminal(ConsoleStream s, bool convert) {
  FaultHost& h = console_host();
  h.fix_terminal(s == ConsoleStream::kOut ? 1 : 2, true);
  // A Japanese locale keeps the texts as they are; its character set says
  // whether a terminal converts.
  h.fix_env("LC_ALL", convert ? "ja_JP.UTF-8" : "C");
  h.fix_env("NO_COLOR", std::nullopt);
  console_init(h);
}

}  // namespace testutil
