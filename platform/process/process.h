// Finding and starting programs by the DOS rules, and the stand-in for the
// command interpreter when no COMMAND.COM/.EXE/.BAT is on the search path.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

constexpr int kStartFailed = -1;     // nothing found, or it could not be started
constexpr int kKilledBySignal = -2;  // the child was ended by a signal

// Looks for a file, through `host` (PATH as it has it): a name with a drive
// or a separator only where it points; otherwise the current directory (only
// when it is trusted, see dir_trust.h), then each PATH directory (a '\' is
// put between directory and name unless the directory ends in '\', '/' or
// ':').
// Names match case-insensitively. No extension is added. Found: the full
// DOS path with the names as stored on the host.
bool search_file(Host& host, const std::string& name, std::string* found_dos_path);

// Program search: as search_file, but a name without '.' is tried with .COM,
// .EXE and .BAT in this order, each with the full search. .COM and .EXE must
// be executable on the host.
bool search_program(Host& host, const std::string& name, std::string* found_dos_path);

// Starts argv[0] (searched with search_program) with argv[1..] as arguments
// (argv[0] is passed as the child's own name, every word byte for byte) and
// the environment as `host` has it; waits. Everything goes through `host`.
// A .BAT runs through COMSPEC with "/c", the batch path and the arguments
// (fails without COMSPEC); COMSPEC names the interpreter's file exactly, and only a name that is no file is
// searched as a program. "command" with no interpreter file on the search
// path runs interpreter_run in a child of its own. Starts that lead back to
// themselves fail after a few levels. While the child runs, this process
// ignores SIGQUIT and SIGINT (as system() does: Ctrl-C ends the child);
// once catch_stop_signals was called, the child leads a process group of
// its own instead (the interpreter stand-in's children stay in it), SIGINT
// is caught, and after a stop signal nothing more starts (kStartFailed).
// Every child is ended (SIGKILL) when this process ends, however it ends,
// and one whose parent is gone before it runs ends at once; call from the
// main thread, since the kernel ties this to the thread that forks.
// Returns the exit code 0..255, kStartFailed or kKilledBySignal.
int program_start(Host& host, const std::vector<std::string>& argv);

// The interpreter stand-in: args are what "command" receives ("/c", words).
// Applies <file, >file, >>file (attached or standing alone; "a>b" is the word
// a and the file b), starts the first word by program_start, else as a host
// command on the host PATH (an executable of exactly that name); never
// through a host shell. Messages on stderr, result 1: "Bad command or file
// name" (unknown program), "Syntax error" (an operator without a file), "File
// not found" (<), "File creation error" (>, >>; never through a symbolic
// link at the last component). Only redirections: the files are made, 0.
int interpreter_run(Host& host, const std::vector<std::string>& args);

// From now on SIGINT, SIGTERM and SIGHUP (each unless it was ignored when
// this is called) no longer end this process: they are remembered, and they
// end the running child's process group (SIGTERM), whose members are all
// waited for before program_start returns. Children start with the
// dispositions from before. Call once, before the first start.
void catch_stop_signals();

// The first stop signal caught since catch_stop_signals, 0 when none.
int stop_signal();
