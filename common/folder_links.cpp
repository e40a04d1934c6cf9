/*
 * Tests the path's prefixes from start on, then the whole path, for a reparse point.
 */
#include "common/folder_links.h"
#include <windows.h>
#include <string.h>

bool crossesFolderLink(const char* path, size_t start) {
    char prefix[256];  // the setup's and the uninstaller's path buffers
    size_t n = strlen(path);
    // Too long to examine, so it is answered as a link.
    if (n >= sizeof prefix) return true;
    for (size_t i = start; i <= n; i++) {
        if (i < n && path[i] != '\\') continue;
        memcpy(prefix, path, i);
        prefix[i] = '\0';
        DWORD attributes = GetFileAttributesA(prefix);
        // A prefix whose attributes can't be read doesn't count as a link.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    return false;
}
