// The root key of a registry path's prefix ("HKLM\..."), for the programs that
// change the registry.
#pragma once
#include <windows.h>

#include "install/registry_roots.h"

// The root key named by the first five characters of path (case ignored), or null.
inline HKEY rootKeyFromPrefix(const char* path) {
    static const HKEY roots[] = {HKEY_CLASSES_ROOT,     HKEY_CURRENT_USER,   HKEY_LOCAL_MACHINE,
                                 HKEY_USERS,            HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG,
                                 HKEY_DYN_DATA};
    int index = registryRootIndex(path);
    return index < 0 ? nullptr : roots[index];
}
