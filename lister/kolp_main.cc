#include "cli/standard_options.h"
#include "common/typed_args.h"
#include "lister/kolp.h"
#include "lister/kolp_command_line.h"

int main(int argc, char** argv) {
  if (answer_standard_option(argc, argv, "KOLP.EXE", [] { print_usage(true); })) return 0;
  TypedArgs args(argc, argv);
  return kolp_run(args.argc(), args.argv());
}
