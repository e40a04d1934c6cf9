#include "uninstall/command_line.h"
#include "common/ascii_case.h"
#include <string.h>

namespace {

// quiet stays as read: a wrong command line that starts with /quiet is still reported
// without a box, so that an unattended removal never waits for a click.
int usage(UninstallArguments* args) {
    args->logPath[0] = '\0';
    args->accountPath[0] = '\0';
    return 1;
}

}  // namespace

int parseUninstallArguments(const char* commandLine, UninstallArguments* args) {
    args->quiet = 0;
    args->logPath[0] = '\0';
    args->accountPath[0] = '\0';
    if (!commandLine) return usage(args);
    const char* cursor = commandLine;
    char program[4 * ARGUMENT_CAPACITY];  // a long program path is no reason to refuse
    if (nextArgument(&cursor, program, sizeof program, 1) != 1) return usage(args);
    char word[ARGUMENT_CAPACITY];
    int got = nextArgument(&cursor, word, sizeof word, 0);
    if (got == 1 && compareIgnoringCase(word, "/quiet") == 0) {
        args->quiet = 1;
        got = nextArgument(&cursor, word, sizeof word, 0);
    }
    if (got == 1 && compareIgnoringCaseN(word, "/LOG=", 5) == 0) {
        if (!word[5]) return usage(args);
        memcpy(args->accountPath, word + 5, strlen(word + 5) + 1);
        got = nextArgument(&cursor, word, sizeof word, 0);
    }
    // Any other switch is a mistake, not a log path: Windows paths never
    // begin with a slash.
    if (got != 1 || !word[0] || word[0] == '/' || nextArgument(&cursor, args->logPath, sizeof args->logPath, 0) != 0)
        return usage(args);
    memcpy(args->logPath, word, sizeof word);
    return 0;
}
