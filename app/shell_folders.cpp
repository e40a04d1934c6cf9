/*
 * Asks the shell for a numbered folder and hands back its path ready for a name to be appended.
 */
#include "app/shell_folders.h"
#include "app/path_text.h"
#include "app/setup_state.h"
#include <shlobj.h>

void resolveShellFolder(int csidl, char* out, unsigned capacity) {
    char path[MAX_PATH] = "";
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) && items) {
        if (!SHGetPathFromIDListA(items, path)) path[0] = '\0';
        // The shell allocated the item list, so its allocator frees it.
        if (setup.shellAllocator) setup.shellAllocator->Free(items);
    }
    if (strlen(path) >= capacity) path[0] = '\0';
    strcpy(out, path);
    addBackslash(out, capacity);
}
