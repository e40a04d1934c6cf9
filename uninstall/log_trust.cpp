#include "uninstall/log_trust.h"
#include "uninstall/command_line.h"
#include "install/path_rules.h"

int commandNamesLog(const char* command, const char* logPath) {
    UninstallArguments args;
    return parseUninstallArguments(command, &args) == 0 && sameText(args.logPath, logPath);
}

const char* logTrustProblem(int trust) {
    switch (trust) {
    case LogTrusted: return "no problem";
    case LogNotRegistered: return "no installed product on this computer names it as its install log";
    default: return "it was changed after its setup wrote it";
    }
}
