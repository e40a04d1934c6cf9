#include "shelltypes/file_types.h"
#include "shelltypes/shell_keys.h"
#include <stdio.h>

int registerDeclaredType(const char* extension, const char* className, const char* description,
                         const char* icon) {
    if (pointExtensionAt(extension, className) < 0) return 1;
    HKEY classKey;
    if (openOrCreateKey(HKEY_CLASSES_ROOT, className, &classKey)) return 1;
    int failed = setSubKeyDefault(classKey, "", description) || setSubKeyDefault(classKey, "DefaultIcon", icon);
    RegCloseKey(classKey);
    return failed;
}

int registerDeclaredVerb(const char* className, const char* verb, const char* command) {
    char subKey[SHELL_TEXT_CAPACITY * 2];
    int n = snprintf(subKey, sizeof subKey, "%s\\shell\\%s\\command", className, verb);
    return n < 0 || n >= static_cast<int>(sizeof subKey) || setSubKeyDefault(HKEY_CLASSES_ROOT, subKey, command);
}
