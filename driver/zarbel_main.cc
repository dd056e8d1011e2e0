#include "cli/standard_options.h"
#include "common/typed_args.h"
#include "driver/help_screen.h"
#include "driver/run_sequence.h"
#include "platform/host_posix.h"

int main(int argc, char** argv) {
  // Before anything is read or created: the help screen or the version only.
  if (answer_standard_option(argc, argv, "zarbel", print_help)) return 0;
  TypedArgs args(argc, argv);
  PosixHost host;
  return zarbel_run(host, args.argc(), args.argv());
}
