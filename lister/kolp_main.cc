#include "lister/kolp.h"

int main(int argc, char** argv) { return kolp_run(argc, argv); }
