#include "install/uninstall_entries.h"

namespace {

enum { WALK_ATTEMPTS = 50 };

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

bool walkOnce(HKEY base, bool (*visit)(HKEY, const char*, void*), void* context) {
    char name[256];
    for (DWORD i = 0;; i++) {
        DWORD n = sizeof name;
        LONG listed = RegEnumKeyExA(base, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (listed == ERROR_MORE_DATA) continue;  // a name longer than any of ours
        if (listed != ERROR_SUCCESS) return false;
        if (visit(base, name, context)) return true;
    }
}

}  // namespace

HKEY openUninstallKey(REGSAM access) {
    HKEY base;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, access,
                         &base) == ERROR_SUCCESS
               ? base
               : nullptr;
}

int walkUninstallEntries(HKEY base, bool (*visit)(HKEY base, const char* name, void* context), void* context) {
    for (int attempt = 0; attempt < WALK_ATTEMPTS; attempt++) {
        KeyState before, after;
        if (keyState(base, &before)) return WalkUnsettled;
        if (walkOnce(base, visit, context)) return WalkFound;
        if (keyState(base, &after)) return WalkUnsettled;
        if (sameState(before, after)) return WalkNotFound;
    }
    return WalkUnsettled;
}
