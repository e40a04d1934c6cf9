/*
 * Writes file types and verbs supplied by the caller, stopping at the first step that fails.
 */
#include "shelltypes/file_types.h"
#include "shelltypes/shell_keys.h"
#include <stdio.h>

int registerDeclaredType(const char* extension, const char* className, const char* description,
                         const char* icon) {
    char classPath[SHELL_TEXT_CAPACITY], iconKey[SHELL_TEXT_CAPACITY];
    // Both 0 and 1 from pointExtensionAt go on, so the class is written even when the extension
    // named it already.
    return pointExtensionAt(extension, className) < 0 || classKeyPath(classPath, className) ||
           setKeyDefault(classPath, description) || subKeyPath(iconKey, classPath, "DefaultIcon") ||
           setKeyDefault(iconKey, icon);
}

// Unlike in setVerbCommand, a %s inside verb stays as it is.
int registerDeclaredVerb(const char* className, const char* verb, const char* command) {
    char path[SHELL_TEXT_CAPACITY];
    int n = snprintf(path, sizeof path, "HKCR\\%s\\shell\\%s\\command", className, verb);
    return n < 0 || n >= static_cast<int>(sizeof path) || setKeyDefault(path, command);
}
