/*
 * Counts the calling thread's affinity mask, falling back to the online processors, then to one.
 */
#include "platform/process/cpus.h"

#include <sched.h>
#include <unistd.h>

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}
