/*
 * Links uninstall entries and install logs by text alone, without reading the registry. Key
 * records lead to entry names through uninstallEntryName, and an UninstallString leads to a log
 * path through parseUninstallArguments, the parser for the uninstaller's own command line.
 */
#include "uninstall/log_trust.h"
#include "uninstall/command_line.h"
#include "common/ascii_case.h"
#include "install/path_rules.h"
#include <string.h>

const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char UNINSTALL_KEY_PATH[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

const char* uninstallEntryName(const char* keyPath) {
    size_t n = sizeof UNINSTALL_KEY_PATH - 1;
    // The length test comes first, so keyPath[n] lies inside the text. Below the uninstall key,
    // \App gives "App", while a lone backslash or \App\Sub gives null.
    if (strlen(keyPath) <= n + 1 || keyPath[n] != '\\' || strchr(keyPath + n + 1, '\\')) return nullptr;
    if (compareIgnoringCaseN(keyPath, UNINSTALL_KEY_PATH, n)) return nullptr;
    return keyPath + n + 1;
}

const char* entryNameOfRecord(const LogRecord& r) {
    return strcmp(r.kind, "CK") ? nullptr : uninstallEntryName(r.value);
}

const char* recordedEntryName(const LogRecords& log) {
    for (uint32_t i = LOG_HEADER_RECORDS; i < log.count; i++) {
        const char* name = entryNameOfRecord(log.records[i]);
        if (name) return name;
    }
    return "";
}

int commandNamesLog(const char* command, const char* logPath) {
    UninstallArguments args;
    return parseUninstallArguments(command, &args) == 0 && sameText(args.logPath, logPath);
}

const char* logTrustProblem(int trust) {
    switch (trust) {
    case LogTrusted: return "no problem";
    case LogNotRegistered: return "no installed product on this computer names it as its install log";
    // LogChanged and any value not listed above share this text.
    default: return "it was changed after its setup wrote it";
    }
}
