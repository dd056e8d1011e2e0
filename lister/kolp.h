// KOLP.EXE, the directory lister: lists the files below its start
// paths, one line each, for the backup driver or a user.
// Exit code 0 when files were listed, 2 when none matched (the list is
// written, empty), 1 after a reported error (everything else still listed).
#pragma once

constexpr int kExitListed = 0;
constexpr int kExitError = 1;
constexpr int kExitNothing = 2;

int kolp_run(int argc, char** argv);
