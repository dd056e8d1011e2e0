// LHA.EXE: the LZH archiver the backup driver runs as "LHA a -x ARCHIVE @LIST".
#include "archiver/lha_run.h"
#include "platform/host_posix.h"
#include "platform/process/process_end.h"

int main(int argc, char** argv) {
  // Nothing follows the command here: it may leave its memory to the system.
  allow_early_process_end();
  PosixHost host;
  return lha_run(host, argc, argv);
}
