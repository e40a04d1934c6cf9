/*
 * Finds the Uninstall entry that vouches for an install log: its UninstallString must name the log
 * and, when a digest is given, its stored digest must match. The recorded entry is tried first,
 * and the walk over the entries applies the same check only when that one fails. LogChanged
 * outranks LogNotRegistered, but a trusted entry outranks both.
 */
#include "uninstall/uninstall_entry.h"
#include "uninstall/log_trust.h"
#include "common/fixed_text.h"
#include "install/install_log.h"
#include "install/uninstall_entries.h"

namespace {

// A string value of key, NUL-terminated; 1 when missing, not a string or too long.
int readString(HKEY key, const char* name, char* out, DWORD capacity) {
    // One byte is held back because the registry may return a string without its NUL; out[size]
    // then stays inside the buffer.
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
    // An empty name would make RegOpenKeyExA open the base key itself.
    if (!name[0] || RegOpenKeyExA(base, name, 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS) return LogNotRegistered;
    char command[1024], digest[SHA256_HEX_CAPACITY + 1];
    int trust = LogTrusted;
    // A null digestHex skips the digest check, while a stored digest that is missing or unreadable
    // counts as changed.
    if (readString(entry, "UninstallString", command, sizeof command) || !commandNamesLog(command, logPath))
        trust = LogNotRegistered;
    else if (digestHex && (readString(entry, LOG_DIGEST_VALUE, digest, sizeof digest) || lstrcmpiA(digest, digestHex)))
        trust = LogChanged;
    RegCloseKey(entry);
    return trust;
}

// The walk's state: the first trusted entry, else whether one that names the log
// holds another digest.
struct Search {
    const char* logPath;
    const char* digestHex;
    int best;
    char (*entryName)[ENTRY_NAME_CAPACITY];
};

bool trustedEntry(HKEY base, const char* name, void* context) {
    Search* search = static_cast<Search*>(context);
    int trust = checkEntry(base, name, search->logPath, search->digestHex);
    // Kept across later entries that do not name the log.
    if (trust == LogChanged) search->best = LogChanged;
    if (trust != LogTrusted) return false;
    copyText(*search->entryName, name);
    return true;
}

}  // namespace

int findLogEntry(const char* logPath, const char* digestHex, const char* recordedName,
                 char (&entryName)[ENTRY_NAME_CAPACITY]) {
    entryName[0] = '\0';
    HKEY base = openUninstallKey(KEY_READ);
    if (!base) return LogNotRegistered;
    int trust = checkEntry(base, recordedName, logPath, digestHex);
    if (trust == LogTrusted) {
        copyText(entryName, recordedName);
    } else {
        // Starting from the recorded entry's result keeps its LogChanged when the walk finds
        // nothing better.
        Search search = {logPath, digestHex, trust, &entryName};
        trust = walkUninstallEntries(base, trustedEntry, &search) == WalkFound ? LogTrusted : search.best;
    }
    RegCloseKey(base);
    return trust;
}
