/*
 * Program entry: passes the arguments through TypedArgs to zarbel_run and returns its exit code.
 */
#include "common/typed_args.h"
#include "driver/run_sequence.h"

int main(int argc, char** argv) {
  TypedArgs args(argc, argv);
  return zarbel_run(args.argc(), args.argv());
}
