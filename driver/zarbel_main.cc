#include "driver/run_sequence.h"

int main(int argc, char** argv) { return zarbel_run(argc, argv); }
