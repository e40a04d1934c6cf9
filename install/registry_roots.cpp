#include "install/registry_roots.h"
#include "common/ascii_case.h"

int registryRootIndex(const char* path) {
    static const char prefixes[][ROOT_PREFIX_LENGTH + 1] = {"HKCR\\", "HKCU\\", "HKLM\\", "HKUS\\",
                                                            "HKPD\\", "HKCC\\", "HKDD\\"};
    if (!path) return -1;
    for (int i = 0; i < (int)(sizeof prefixes / sizeof prefixes[0]); i++) {
        int n = 0;
        while (n < ROOT_PREFIX_LENGTH && path[n] &&
               asciiLower(path[n]) == asciiLower(prefixes[i][n]))
            n++;
        if (n == ROOT_PREFIX_LENGTH) return i;
    }
    return -1;
}
