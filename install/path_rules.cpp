/*
 * Compares and splits file and registry paths as text. isPathBelow and isKeyAtOrBelow first
 * require both arguments to be plain, then compare the folder or parent as a prefix and accept a
 * longer path only if a backslash follows that prefix.
 */
#include "install/path_rules.h"
#include "common/ascii_case.h"
#include "install/registry_roots.h"
#include "payload/name_rules.h"
#include <string.h>

namespace {

int samePrefix(const char* a, const char* b, size_t n) {
    return compareIgnoringCaseN(a, b, n) == 0;
}

// Length without one trailing backslash ("C:\" gives 2).
size_t trimmedLength(const char* path) {
    size_t n = strlen(path);
    return n && path[n - 1] == '\\' ? n - 1 : n;
}

}  // namespace

int sameText(const char* a, const char* b) {
    size_t n = strlen(a);
    return n == strlen(b) && samePrefix(a, b, n);
}

int isPlainFilePath(const char* path) { return fullPathFault(path) == nullptr; }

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
    // A length equal to keyCapacity is refused too, as the terminator needs a byte; key and *name
    // are then left unwritten.
    if (n >= keyCapacity) return 1;
    memcpy(key, valuePath, n);
    key[n] = '\0';
    *name = last + 1;
    return 0;
}
