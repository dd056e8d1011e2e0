// The words a Linux user tries first, --help, -h and --version, answered
// alike by the three programs. Only as the one and only argument: anywhere
// else such a word keeps the meaning the program gives it.
#pragma once

// The version --version prints (the project's version at build time).
const char* project_version();

// When argv holds exactly one argument and it is --help or -h, calls
// print_usage; when it is --version, writes "PROGRAM VERSION" and a newline
// to standard output. Either way returns true: the caller ends with exit
// code 0, having read, listed and written nothing. Otherwise false.
bool answer_standard_option(int argc, char** argv, const char* program, void (*print_usage)());
