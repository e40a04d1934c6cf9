#include "shelltypes/file_types.h"
#include <stdio.h>

int setProductValue(uint32_t value, const char* company, const char* product, const char* valueName) {
    char subKey[256];
    int n = snprintf(subKey, sizeof subKey, "%s\\%s", company, product);
    if (n < 0 || n >= static_cast<int>(sizeof subKey)) return 1;
    HKEY software, key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_CREATE_SUB_KEY, &software) != ERROR_SUCCESS)
        return 1;
    LONG created = RegCreateKeyExA(software, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr);
    RegCloseKey(software);
    if (created != ERROR_SUCCESS) return 1;
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    LONG set = RegSetValueExA(key, valueName, 0, REG_BINARY, bytes, sizeof bytes);
    RegCloseKey(key);
    return set != ERROR_SUCCESS;
}
