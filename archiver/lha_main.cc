// LHA.EXE: the LZH archiver the backup driver runs as "LHA a -x ARCHIVE @LIST".
#include "archiver/lha_run.h"
#include "platform/host_posix.h"

int main(int argc, char** argv) {
  PosixHost host;
  return lha_run(host, argc, argv);
}
