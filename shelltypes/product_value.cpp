/*
 * Stores a 32-bit number as a binary registry value below the product's machine-wide key.
 */
#include "shelltypes/file_types.h"
#include "install/registry_paths.h"
#include <stdio.h>

int setProductValue(uint32_t value, const char* company, const char* product, const char* valueName) {
    char path[256];
    int n = snprintf(path, sizeof path, "HKLM\\Software\\%s\\%s\\%s", company, product, valueName);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return 1;
    // The shifts fix the byte order whatever the machine's own is: 300 is stored as 2C 01 00 00.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return setKeyData(path, REG_BINARY, bytes, sizeof bytes, 0);
}
