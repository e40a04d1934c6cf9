// A walk of the machine's Uninstall key, entry by entry. Other programs add and remove
// entries at any moment: a walk that the key's list changed under starts over, so an
// entry is never missed for having moved in the list. Windows.
#pragma once
#include <windows.h>

enum WalkResult {
    WalkFound = 0,  // visit answered true
    WalkNotFound,   // every entry was visited, the list unchanged meanwhile
    WalkUnsettled,  // the list kept changing, or could not be read: nothing is sure
};

// The open Uninstall key (HKLM), or null.
HKEY openUninstallKey(REGSAM access);
// Calls visit with the open key and each entry's name until it answers true. After 50
// walks that the list changed under, the last walk's answer stands as WalkUnsettled.
int walkUninstallEntries(HKEY base, bool (*visit)(HKEY base, const char* name, void* context), void* context);
