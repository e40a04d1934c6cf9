#include "uninstall/run_leftovers.h"
#include "install/path_rules.h"
#include "install/journal_undo.h"
#include "common/fixed_text.h"
#include <windows.h>
#include <string.h>

namespace {

const char uninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The command names JOV_UI.EXE and, as its quoted last argument, logPath.
bool namesLog(const char* command, const char* logPath) {
    char tail[PLAN_PATH_CAPACITY + 4];
    if (copyText(tail, "\"") || appendText(tail, logPath) || appendText(tail, "\"")) return false;
    size_t n = strlen(command), t = strlen(tail);
    const char* program = strstr(command, "JOV_UI.EXE\"");
    return program && n > t && sameText(command + n - t, tail);
}

void deleteKeyWithValues(HKEY parent, const char* name) {
    HKEY key;
    if (RegOpenKeyExA(parent, name, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    char value[PLAN_PATH_CAPACITY];
    DWORD length = sizeof value;
    while (RegEnumValueA(key, 0, value, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           RegDeleteValueA(key, value) == ERROR_SUCCESS)
        length = sizeof value;
    RegCloseKey(key);
    RegDeleteKeyA(parent, name);
}

// 1 when an Uninstall entry named the missing log and was removed.
int removeEntryOfMissingLog(const char* logPath) {
    HKEY entries;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, uninstallKey, 0, KEY_READ | KEY_WRITE, &entries) != ERROR_SUCCESS) return 0;
    int removed = 0;
    char name[PLAN_PATH_CAPACITY];
    for (DWORD i = 0;; i++) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(entries, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        char command[2 * PLAN_PATH_CAPACITY];
        DWORD size = sizeof command - 1, type = 0;
        HKEY entry;
        if (RegOpenKeyExA(entries, name, 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS) continue;
        LONG read = RegQueryValueExA(entry, "UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
        RegCloseKey(entry);
        if (read != ERROR_SUCCESS || type != REG_SZ) continue;
        command[size] = '\0';
        if (!namesLog(command, logPath)) continue;
        deleteKeyWithValues(entries, name);
        removed = 1;
        break;
    }
    RegCloseKey(entries);
    return removed;
}

}  // namespace

int removeRunLeftovers(const RemovalContext& context) {
    JournalTrust trust{};
    copyTextCut(trust.journalFolder, context.logPath);
    char* slash = strrchr(trust.journalFolder, '\\');
    if (!slash) return 0;
    *slash = '\0';
    for (int i = 0; i < 2; i++) {
        copyTextCut(trust.programsFolders[i], context.programsFolders[i]);
        copyTextCut(trust.desktopFolders[i], context.desktopFolders[i]);
    }
    // The uninstaller stays: it is running, and it is the one file the setup never logs.
    char journal[PLAN_PATH_CAPACITY];
    int undone = !copyText(journal, trust.journalFolder) && !appendText(journal, "\\") &&
                 !appendText(journal, RUN_JOURNAL_NAME) && undoJournalFile(journal, trust);
    if (GetFileAttributesA(context.logPath) != INVALID_FILE_ATTRIBUTES) return 0;
    int entry = removeEntryOfMissingLog(context.logPath);
    return undone || entry;
}
