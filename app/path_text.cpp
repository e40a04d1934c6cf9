#include "app/path_text.h"
#include <string.h>
#include "common/ascii_case.h"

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

int lastComponent(char* out, size_t capacity, const char* path) {
    size_t end = strlen(path);
    if (end > 0 && path[end - 1] == '\\') --end;
    size_t begin = end;
    while (begin > 0 && path[begin - 1] != '\\') --begin;
    if (end - begin >= capacity) return 1;
    memcpy(out, path + begin, end - begin);
    out[end - begin] = '\0';
    return 0;
}

int appendProductFolder(char* path, size_t capacity, const char* folder) {
    if (!folder[0] || !path[0]) return 0;
    size_t n = strnlen(path, capacity);
    if (n >= capacity) return 1;
    char last[256];
    if (lastComponent(last, sizeof last, path) == 0 && compareIgnoringCase(last, folder) == 0) return 0;
    size_t slash = n > 0 && path[n - 1] != '\\' ? 1 : 0;
    size_t length = strlen(folder);
    if (n + slash + length >= capacity) return 1;
    if (slash) path[n++] = '\\';
    memcpy(path + n, folder, length + 1);
    return 0;
}

int pathWithin(const char* path, const char* ancestor) {
    size_t n = strlen(ancestor);
    if (n > 0 && ancestor[n - 1] == '\\') --n;
    if (n == 0 || compareIgnoringCaseN(path, ancestor, n) != 0) return 0;
    return path[n] == '\0' || path[n] == '\\';
}
