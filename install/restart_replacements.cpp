#include "install/restart_replacements.h"
#include "common/ascii_case.h"
#include "common/fixed_text.h"
#include <windows.h>
#include <stdlib.h>
#include <string.h>

namespace {

enum { REMEMBERED = 64 };
// "\??\" and the path, as Windows keeps a source in its list.
char scheduled[REMEMBERED][MAX_PATH + 8];
int scheduledCount;

const char* const sessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char* const pendingValue = "PendingFileRenameOperations";

bool ours(const char* source) {
    for (int i = 0; i < scheduledCount; i++)
        if (compareIgnoringCase(scheduled[i], source) == 0) return true;
    return false;
}

}  // namespace

int replaceAtRestart(const char* source, const char* target) {
    if (!MoveFileExA(source, target, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) return 1;
    if (scheduledCount < REMEMBERED && copyText(scheduled[scheduledCount], "\\??\\") == 0 &&
        appendText(scheduled[scheduledCount], source) == 0)
        scheduledCount++;
    return 0;
}

void withdrawRestartReplacements() {
    if (!scheduledCount) return;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, sessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, size = 0;
    char* list = nullptr;
    if (RegQueryValueExA(key, pendingValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ &&
        (list = static_cast<char*>(calloc(size + 2, 1))) &&
        RegQueryValueExA(key, pendingValue, nullptr, &type, reinterpret_cast<BYTE*>(list), &size) == ERROR_SUCCESS) {
        // Pairs of strings, a source and its target ("" for a deletion): ours go, pair by pair.
        char* kept = list;
        const char* end = list + size;
        for (const char* at = list; at < end && *at;) {
            const char* target = at + strlen(at) + 1;
            const char* next = target < end ? target + strlen(target) + 1 : end;
            if (!ours(at)) {
                memmove(kept, at, static_cast<size_t>(next - at));
                kept += next - at;
            }
            at = next;
        }
        *kept = '\0';
        if (kept == list)
            RegDeleteValueA(key, pendingValue);
        else
            RegSetValueExA(key, pendingValue, 0, REG_MULTI_SZ, reinterpret_cast<BYTE*>(list),
                           static_cast<DWORD>(kept - list + 1));
    }
    free(list);
    RegCloseKey(key);
    scheduledCount = 0;
}
