/*
 * Checks a path level by level for reparse points, and counts a path too long for its buffer as
 * crossing one.
 */
#include "install/folder_links.h"
#include "install/contained_path.h"
#include <windows.h>
#include <string.h>

bool crossesFolderLink(const char* path, size_t baseLength) {
    char prefix[ENGINE_PATH_CAPACITY];
    size_t n = strlen(path);
    if (n >= sizeof prefix) return true;
    for (size_t i = baseLength; i <= n; i++) {
        if (i < n && path[i] != '\\') continue;
        memcpy(prefix, path, i);
        prefix[i] = '\0';
        DWORD attributes = GetFileAttributesA(prefix);
        // A level that does not exist yet cannot redirect anything.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    return false;
}
