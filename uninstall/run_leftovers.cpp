#include "uninstall/run_leftovers.h"
#include "uninstall/log_trust.h"
#include "uninstall/uninstall_entry.h"
#include "install/journal_undo.h"
#include "common/fixed_text.h"
#include <windows.h>
#include <string.h>

namespace {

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
    char name[ENTRY_NAME_CAPACITY];
    if (findLogEntry(logPath, nullptr, "", name) != LogTrusted) return 0;
    HKEY entries = openUninstallKey(KEY_READ | KEY_WRITE);
    if (!entries) return 0;
    deleteKeyWithValues(entries, name);
    RegCloseKey(entries);
    return 1;
}

}  // namespace

// A setup that is running holds its journal open for writing and shares it for reading
// only: opening it to read fails with a sharing violation.
static bool heldByARunningSetup(const char* journal) {
    HANDLE file = CreateFileA(journal, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

int removeRunLeftovers(const RemovalContext& context) {
    JournalTrust trust{};
    copyTextCut(trust.journalFolder, context.logPath);
    char* slash = strrchr(trust.journalFolder, '\\');
    if (!slash) return LeftoversNone;
    *slash = '\0';
    for (int i = 0; i < 2; i++) {
        copyTextCut(trust.programsFolders[i], context.programsFolders[i]);
        copyTextCut(trust.desktopFolders[i], context.desktopFolders[i]);
    }
    // The uninstaller stays: it is running, and it is the one file the setup never logs.
    char journal[PLAN_PATH_CAPACITY];
    if (copyText(journal, trust.journalFolder) || appendText(journal, "\\") || appendText(journal, RUN_JOURNAL_NAME))
        return LeftoversNone;
    if (heldByARunningSetup(journal)) return LeftoversBusy;
    if (!undoJournalFile(journal, trust)) return LeftoversNone;
    // A journal means the install never finished; without its log, the entry it made
    // vouches for nothing.
    if (GetFileAttributesA(context.logPath) != INVALID_FILE_ATTRIBUTES) return LeftoversNone;
    removeEntryOfMissingLog(context.logPath);
    return LeftoversRemoved;
}
