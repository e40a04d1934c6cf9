/*
 * Edits folder paths inside their own buffers, adding or cutting at the end.
 */
#include "app/path_text.h"
#include <string.h>

int addBackslash(char* path, size_t capacity) {
    size_t n = strnlen(path, capacity);
    if (n >= capacity) return 1;
    if (n > 0 && path[n - 1] == '\\') return 0;
    // The backslash and the terminator both need room: "abc" in 4 bytes is refused, in 5 it fits.
    if (n + 1 >= capacity) return 1;
    path[n] = '\\';
    path[n + 1] = '\0';
    return 0;
}

void removeBackslash(char* path) {
    size_t n = strlen(path);
    if (n > 0 && path[n - 1] == '\\') path[n - 1] = '\0';
}

void removeLastComponent(char* path) {
    removeBackslash(path);
    char* last = strrchr(path, '\\');
    if (last)
        *last = '\0';
    else
        path[0] = '\0';
}

int isDriveRoot(const char* path) {
    return path[0] && path[1] == ':' && (!path[2] || (path[2] == '\\' && !path[3]));
}
