#include "uninstall/uninstall_entry.h"
#include "uninstall/log_trust.h"
#include "common/fixed_text.h"
#include "install/install_log.h"

namespace {

// How often a walk starts over when the key keeps changing under it; after that the
// last walk's answer stands.
enum { WALK_ATTEMPTS = 50 };

// A string value of key, NUL-terminated; 1 when missing, not a string or too long.
int readString(HKEY key, const char* name, char* out, DWORD capacity) {
    DWORD type = 0, size = capacity - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return 1;
    out[size] = '\0';
    return 0;
}

// LogNotRegistered, LogChanged or LogTrusted for the entry called name.
int checkEntry(HKEY base, const char* name, const char* logPath, const char* digestHex) {
    HKEY entry;
    if (!name[0] || RegOpenKeyExA(base, name, 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS) return LogNotRegistered;
    char command[1024], digest[SHA256_HEX_CAPACITY + 1];
    int trust = LogTrusted;
    if (readString(entry, "UninstallString", command, sizeof command) || !commandNamesLog(command, logPath))
        trust = LogNotRegistered;
    else if (digestHex && (readString(entry, LOG_DIGEST_VALUE, digest, sizeof digest) || lstrcmpiA(digest, digestHex)))
        trust = LogChanged;
    RegCloseKey(entry);
    return trust;
}

// What tells whether the key's list of entries changed: its entry count and the time of
// its last change, which adding or removing an entry moves on.
struct KeyState {
    DWORD entries;
    FILETIME changed;
};

int keyState(HKEY base, KeyState* state) {
    return RegQueryInfoKeyA(base, nullptr, nullptr, nullptr, &state->entries, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, &state->changed) != ERROR_SUCCESS;
}

bool sameState(const KeyState& a, const KeyState& b) {
    return a.entries == b.entries && CompareFileTime(&a.changed, &b.changed) == 0;
}

// One walk by index; stops at the first trusted entry.
int walkOnce(HKEY base, const char* logPath, const char* digestHex, char (&entryName)[ENTRY_NAME_CAPACITY]) {
    int best = LogNotRegistered;
    char name[ENTRY_NAME_CAPACITY];
    for (DWORD i = 0;; i++) {
        DWORD n = sizeof name;
        LONG listed = RegEnumKeyExA(base, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (listed == ERROR_MORE_DATA) continue;  // a name longer than any of ours
        if (listed != ERROR_SUCCESS) break;
        int trust = checkEntry(base, name, logPath, digestHex);
        if (trust == LogChanged) best = LogChanged;
        if (trust == LogTrusted) {
            copyText(entryName, name);
            return LogTrusted;
        }
    }
    return best;
}

}  // namespace

HKEY openUninstallKey(REGSAM access) {
    HKEY base;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, 0, access, &base) == ERROR_SUCCESS ? base : nullptr;
}

int findLogEntry(const char* logPath, const char* digestHex, const char* recordedName,
                 char (&entryName)[ENTRY_NAME_CAPACITY]) {
    entryName[0] = '\0';
    HKEY base = openUninstallKey(KEY_READ);
    if (!base) return LogNotRegistered;
    int trust = checkEntry(base, recordedName, logPath, digestHex);
    if (trust == LogTrusted) copyText(entryName, recordedName);
    for (int attempt = 0; trust != LogTrusted && attempt < WALK_ATTEMPTS; attempt++) {
        KeyState before, after;
        if (keyState(base, &before)) break;
        int walked = walkOnce(base, logPath, digestHex, entryName);
        if (walked == LogTrusted || trust == LogNotRegistered) trust = walked;
        if (walked == LogTrusted || keyState(base, &after) || sameState(before, after)) break;
    }
    RegCloseKey(base);
    return trust;
}
