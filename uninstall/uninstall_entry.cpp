// Finding the uninstall entry that vouches for an install log.
#include "uninstall/log_trust.h"
#include "common/fixed_text.h"
#include "install/install_log.h"
#include <windows.h>

namespace {

const char uninstallBase[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A string value of key, NUL-terminated; 1 when missing, not a string or too long.
int readString(HKEY key, const char* name, char* out, DWORD capacity) {
    // The registry may hold a string without its terminator, so one byte is kept free for the one
    // added below. A value that needs the whole capacity counts as too long.
    DWORD type = 0, size = capacity - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return 1;
    out[size] = '\0';
    return 0;
}

// LogNotRegistered, LogChanged or LogTrusted for one entry.
int checkEntry(HKEY entry, const char* logPath, const char* digestHex) {
    // The extra byte in digest makes up for the one readString holds back.
    char command[1024], digest[SHA256_HEX_CAPACITY + 1];
    if (readString(entry, "UninstallString", command, sizeof command) || !commandNamesLog(command, logPath))
        return LogNotRegistered;
    // An entry that names the log but has no readable digest cannot vouch for it, so it counts as
    // changed, not as unregistered.
    if (readString(entry, LOG_DIGEST_VALUE, digest, sizeof digest)) return LogChanged;
    return lstrcmpiA(digest, digestHex) == 0 ? LogTrusted : LogChanged;
}

}  // namespace

int findLogEntry(const char* logPath, const char* digestHex, char* entryKey, size_t capacity) {
    if (capacity) entryKey[0] = '\0';
    HKEY base;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, uninstallBase, 0, KEY_READ, &base) != ERROR_SUCCESS) return LogNotRegistered;
    int best = LogNotRegistered;
    char name[256];
    // Only a trusted entry ends the search. After LogChanged it goes on, since a later entry may
    // name the same log with the right digest.
    for (DWORD i = 0; best != LogTrusted; i++) {
        DWORD n = sizeof name;
        LONG listed = RegEnumKeyExA(base, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (listed == ERROR_MORE_DATA) continue;  // a name longer than any of ours
        if (listed != ERROR_SUCCESS) break;
        HKEY entry;
        if (RegOpenKeyExA(base, name, 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS) continue;
        int trust = checkEntry(entry, logPath, digestHex);
        RegCloseKey(entry);
        if (trust == LogChanged) best = LogChanged;
        // The entry counts as trusted only if its whole key path fits in entryKey, since the
        // caller is handed that path along with the verdict.
        if (trust == LogTrusted && !copyText(entryKey, capacity, "HKLM\\") && !appendText(entryKey, capacity, uninstallBase) &&
            !appendText(entryKey, capacity, "\\") && !appendText(entryKey, capacity, name))
            best = LogTrusted;
    }
    RegCloseKey(base);
    // Wipes a path that was cut off halfway, so entryKey is empty unless the result is LogTrusted.
    if (best != LogTrusted && capacity) entryKey[0] = '\0';
    return best;
}
