// One run of ZARBEL: work directory, configuration and command text, parse,
// help, settings, then the backup pipeline.
#pragma once

#include "platform/host.h"

// Returns the process exit code: 0 when the pipeline finished, 1 after the
// help screen or any failure (its message printed).
int zarbel_run(Host& host, int argc, char** argv);
