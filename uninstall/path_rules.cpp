/*
 * Compares file and registry paths purely as text, so whether they exist plays no part.
 * isPathBelow and isKeyAtOrBelow first require both sides to be plain, then compare prefixes
 * ignoring ASCII case, and accept a longer path only if the prefix ends at a backslash.
 */
#include "uninstall/path_rules.h"
#include "install/registry_roots.h"
#include <string.h>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Both texts must have at least n characters; callers compare the lengths first.
int samePrefix(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (lower(a[i]) != lower(b[i])) return 0;
    return 1;
}

// Length without one trailing backslash ("C:\" gives 2).
size_t trimmedLength(const char* path) {
    size_t n = strlen(path);
    return n && path[n - 1] == '\\' ? n - 1 : n;
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int sameText(const char* a, const char* b) {
    size_t n = strlen(a);
    return n == strlen(b) && samePrefix(a, b, n);
}

int isPlainFilePath(const char* path) {
    if (!path || !isDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\') return 0;
    size_t end = trimmedLength(path);
    if (end < 3) return 1;   // the drive root
    if (end == 3) return 0;  // "C:\\"
    const char* p = path + 3;
    const char* stop = path + end;
    while (p < stop) {
        const char* q = p;
        while (q < stop && *q != '\\') {
            if (strchr("/:*?\"<>|", *q)) return 0;
            q++;
        }
        size_t n = static_cast<size_t>(q - p);
        // An empty part comes from a doubled backslash. Windows drops trailing dots and spaces
        // from names, so such a text could reach a different file than it spells.
        if (n == 0 || p[n - 1] == '.' || p[n - 1] == ' ') return 0;  // also "." and ".."
        p = q + 1;
    }
    return 1;
}

int isPathBelow(const char* path, const char* folder, int allowSame) {
    if (!isPlainFilePath(path) || !isPlainFilePath(folder)) return 0;
    size_t p = trimmedLength(path);
    size_t f = trimmedLength(folder);
    if (p < f || !samePrefix(path, folder, f)) return 0;
    if (p == f) return allowSame;
    return path[f] == '\\';
}

int isPlainKeyPath(const char* path) {
    if (registryRootIndex(path) < 0) return 0;
    const char* levels = path + ROOT_PREFIX_LENGTH;
    size_t n = strlen(levels);
    // n is tested first, since levels[n - 1] needs at least one character; a root alone is
    // therefore not plain.
    return n && levels[0] != '\\' && levels[n - 1] != '\\' && !strstr(levels, "\\\\");
}

int isKeyAtOrBelow(const char* key, const char* parent) {
    if (!isPlainKeyPath(key) || !isPlainKeyPath(parent)) return 0;
    size_t k = strlen(key);
    size_t p = strlen(parent);
    return k >= p && samePrefix(key, parent, p) && (k == p || key[p] == '\\');
}

int splitValuePath(const char* valuePath, char* key, size_t keyCapacity, const char** name) {
    const char* last = strrchr(valuePath, '\\');
    if (!last) return 1;
    size_t n = static_cast<size_t>(last - valuePath);
    // A length equal to the capacity is refused too, as the closing zero needs a byte.
    if (n >= keyCapacity) return 1;
    memcpy(key, valuePath, n);
    key[n] = '\0';
    *name = last + 1;
    return 0;
}
