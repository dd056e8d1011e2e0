// Ending a process whose work is done without taking its objects apart.
// Freeing a run's memory piece by piece and joining its idle threads took
// a 15-thread "a" about as long as its first files; the system takes all of
// it back at once when the process ends.
#pragma once

// Lets commands end the process as soon as their work is done (see
// end_process_now). Off unless a program's main turns it on: commands run
// inside another program (the tests) must return. Stays off under the
// sanitizers, whose leak check wants every object taken apart.
void allow_early_process_end();
bool early_process_end_allowed();

// Ends the process with `code`: the exit handlers run (what waits to be
// written is written), live objects are left as they are. For a command
// whose output, files and locks are all finished, with no thread of its own
// at work.
[[noreturn]] void end_process_now(int code);
