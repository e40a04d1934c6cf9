// The uninstaller's command line: [/quiet] "install log", split by the rules that
// CommandLineToArgvW applies, on the ANSI text of the command line.
#pragma once
#include <stddef.h>

enum { ARGUMENT_CAPACITY = 256 };

struct UninstallArguments {
    int quiet;                        // 1: no question and no final message
    char logPath[ARGUMENT_CAPACITY];  // the install log to undo
};

// Copies the next argument of *cursor into out and moves *cursor past it. The first
// argument of a command line (program) is the program name, which ends at its closing
// quote or the first blank. Answers 1 for an argument, 0 at the end of the line, -1
// when the argument does not fit out (out is then empty).
int nextArgument(const char** cursor, char* out, size_t capacity, int program);

// 0 when the whole command line (with the program name first) is [/quiet] LOG;
// 1 otherwise (usage), with args cleared.
int parseUninstallArguments(const char* commandLine, UninstallArguments* args);
