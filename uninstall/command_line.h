// The uninstaller's command line: [/quiet] [/LOG=file] "install log".
#pragma once
#include <stddef.h>
#include "common/command_arguments.h"

enum { ARGUMENT_CAPACITY = 256 };

struct UninstallArguments {
    int quiet;                        // 1: no question and no final message
    char logPath[ARGUMENT_CAPACITY];  // the install log to undo
    char accountPath[ARGUMENT_CAPACITY];  // /LOG=: the account of the run; "" none
};

// 0 when the whole command line (with the program name first) is [/quiet] [/LOG=file]
// LOG; 1 otherwise (usage), with logPath and accountPath empty and quiet telling
// whether /quiet came first.
int parseUninstallArguments(const char* commandLine, UninstallArguments* args);
