#include "uninstall/run_leftovers.h"
#include "uninstall/log_trust.h"
#include "uninstall/uninstall_entry.h"
#include "install/journal_undo.h"
#include "install/install_log.h"
#include "common/fixed_text.h"
#include <windows.h>
#include <string.h>

namespace {

void deleteKeyWithValues(HKEY parent, const char* name) {
    HKEY key;
    if (RegOpenKeyExA(parent, name, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    char value[PLAN_PATH_CAPACITY];
    DWORD length = sizeof value;
    // Index 0 each time, because every delete moves the remaining values down. A failed delete
    // ends the loop, which would otherwise read the same value forever. RegEnumValueA overwrites
    // length, so it is set back before each call.
    while (RegEnumValueA(key, 0, value, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           RegDeleteValueA(key, value) == ERROR_SUCCESS)
        length = sizeof value;
    RegCloseKey(key);
    RegDeleteKeyA(parent, name);
}

// A string value of key into out; empty when missing, not a string or too long.
void readText(HKEY key, const char* name, char (&out)[PLAN_PATH_CAPACITY]) {
    DWORD size = sizeof out - 1, type = 0;
    LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
    out[read == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) ? size : 0] = '\0';
}

// The product's keys as its Uninstall entry names them: the entry itself, the
// product key of its maker ("Publisher") and the App Paths key of its main program
// ("DisplayIcon"). The file types a run declared are known only to its setup: a
// killed run's keys of them are left to the next install.
void addEntryKeyScopes(HKEY entries, const char* name, JournalTrust* trust) {
    char publisher[PLAN_PATH_CAPACITY] = "", mainProgram[PLAN_PATH_CAPACITY] = "";
    HKEY entry;
    if (RegOpenKeyExA(entries, name, 0, KEY_QUERY_VALUE, &entry) == ERROR_SUCCESS) {
        readText(entry, "Publisher", publisher);
        readText(entry, "DisplayIcon", mainProgram);
        RegCloseKey(entry);
    }
    addProductKeyScopes(trust, publisher, name, mainProgram, name);
}

// A setup that is running holds its journal open for writing and shares it for reading
// only: opening it to read fails with a sharing violation.
bool heldByARunningSetup(const char* journal) {
    HANDLE file = CreateFileA(journal, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

int removeRunLeftovers(const RemovalContext& context) {
    char name[ENTRY_NAME_CAPACITY];
    if (findLogEntry(context.logPath, nullptr, "", name) != LogTrusted) return LeftoversNone;
    char windows[MAX_PATH], journal[JOURNAL_PATH_CAPACITY];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (!n || n >= sizeof windows || runJournalPath(journal, windows, name)) return LeftoversNone;
    if (heldByARunningSetup(journal)) return LeftoversBusy;
    HKEY entries = openUninstallKey(KEY_READ | KEY_WRITE);
    if (!entries) return LeftoversNone;
    static JournalTrust trust;
    trust = JournalTrust{};
    copyTextCut(trust.journalFolder, context.logPath);
    char* slash = strrchr(trust.journalFolder, '\\');
    if (slash) *slash = '\0';
    for (int i = 0; i < 2; i++) {
        copyTextCut(trust.programsFolders[i], context.programsFolders[i]);
        copyTextCut(trust.desktopFolders[i], context.desktopFolders[i]);
    }
    // The uninstaller stays: it is running, and it is the one file the setup never logs.
    addEntryKeyScopes(entries, name, &trust);
    int result = LeftoversNone;
    // A journal means the install never finished; without its log, the entry it made
    // vouches for nothing.
    char digest[PLAN_PATH_CAPACITY] = "";
    HKEY entry;
    if (RegOpenKeyExA(entries, name, 0, KEY_QUERY_VALUE, &entry) == ERROR_SUCCESS) {
        readText(entry, LOG_DIGEST_VALUE, digest);
        RegCloseKey(entry);
    }
    // A run killed while it dropped its set-aside copies had succeeded: finished, its
    // log and entry stand.
    if (slash && undoJournalFile(journal, trust, context.logPath, digest) == JournalUndone &&
        GetFileAttributesA(context.logPath) == INVALID_FILE_ATTRIBUTES) {
        deleteKeyWithValues(entries, name);
        result = LeftoversRemoved;
    }
    RegCloseKey(entries);
    return result;
}
