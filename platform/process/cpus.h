// How many processors this process may run on.
#pragma once

// The CPUs in the process's affinity mask (what taskset or a container
// allows), else the host's count; at least 1.
int usable_cpus();
