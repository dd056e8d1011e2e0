/*
 * Passes the arguments, as TypedArgs gives them, to kolp_run.
 */
#include "common/typed_args.h"
#include "lister/kolp.h"

int main(int argc, char** argv) {
  TypedArgs args(argc, argv);
  return kolp_run(args.argc(), args.argv());
}
