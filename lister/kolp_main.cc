/*
 * Answers the standard options first; otherwise kolp_run gets the typed arguments and its result
 * is the exit code.
 */
#include "cli/standard_options.h"
#include "common/typed_args.h"
#include "lister/kolp.h"
#include "lister/kolp_command_line.h"
#include "platform/host_posix.h"

int main(int argc, char** argv) {
  if (answer_standard_option(argc, argv, "KOLP.EXE", [] { print_usage(true); })) return 0;
  TypedArgs args(argc, argv);
  PosixHost host;
  return kolp_run(host, args.argc(), args.argv());
}
