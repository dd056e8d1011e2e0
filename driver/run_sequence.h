// One run of ZARBEL: work directory, configuration and command text, parse,
// help, settings, then the backup pipeline.
#pragma once

// Returns the process exit code: 0 when the pipeline finished, 1 after the
// help screen or any failure (its message printed).
int zarbel_run(int argc, char** argv);
