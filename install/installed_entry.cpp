/*
 * Reads a product's uninstall entry from HKEY_LOCAL_MACHINE and accepts it only with a usable
 * folder and a command that names a log. Version and digest may be missing and are then empty. The
 * contents of out count only after 0, since a refused entry can leave some of its fields filled.
 */
#include "install/installed_entry.h"
#include "install/install_log.h"
#include "install/path_rules.h"
#include "app/path_text.h"
#include "common/fixed_text.h"
#include <windows.h>
#include <string.h>

static const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A text value of key into out; false when it is missing, not text or too long.
template <size_t N>
static bool readText(HKEY key, const char* name, char (&out)[N]) {
    DWORD type = 0, size = N;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // The registry can hold a REG_SZ value without its NUL. One that has it is taken as it is;
    // otherwise the NUL is added, if a byte is left for it.
    if (size && out[size - 1] == '\0') return true;
    if (size >= N) return false;  // no room for the terminator the value lacks
    out[size] = '\0';
    return true;
}

const char EARLIER_LOCATION_VALUE[] = "JovSetupEarlierLocation";
const char EARLIER_COMMAND_VALUE[] = "JovSetupEarlierUninstallString";

int readInstalledEntry(const char* productName, InstalledEntry* out, bool moving) {
    *out = InstalledEntry{};
    char path[EARLIER_TEXT_CAPACITY], command[EARLIER_TEXT_CAPACITY];
    if (copyText(path, UNINSTALL_KEY) || appendText(path, productName)) return 1;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 1;
    // Only the folder and the command have separate names for a move; version and digest are read
    // from the same values either way.
    bool read = readText(key, moving ? EARLIER_LOCATION_VALUE : "InstallLocation", out->folder) &&
                readText(key, moving ? EARLIER_COMMAND_VALUE : "UninstallString", command);
    if (read && !readText(key, "DisplayVersion", out->version)) out->version[0] = '\0';
    if (read && !readText(key, LOG_DIGEST_VALUE, out->digest)) out->digest[0] = '\0';
    RegCloseKey(key);
    if (!read || uninstallCommandLog(command, out->logPath) || !isPlainFilePath(out->folder) ||
        strlen(out->folder) <= 3 || addBackslash(out->folder))
        return 1;
    return 0;
}
