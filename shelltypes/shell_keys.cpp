#include "shelltypes/shell_keys.h"
#include "shelltypes/file_types.h"
#include "install/registry_paths.h"
#include "app/setup_state.h"
#include "common/fixed_text.h"
#include <stdio.h>
#include <string.h>

int classKeyPath(char (&path)[SHELL_TEXT_CAPACITY], const char* subKey) {
    return copyText(path, "HKCR\\") || appendText(path, subKey);
}

int subKeyPath(char (&path)[SHELL_TEXT_CAPACITY], const char* keyPath, const char* subKey) {
    return copyText(path, keyPath) || appendText(path, "\\") || appendText(path, subKey);
}

int setKeyDefault(const char* keyPath, const char* value) { return createKeyPath(keyPath, value, 0); }

int readDefaultValue(const char* keyPath, char (&value)[SHELL_TEXT_CAPACITY]) {
    // Cleared first, so that a missing key or a value that is not text leaves an empty string
    // along with result 0.
    value[0] = '\0';
    HKEY key;
    LONG opened = RegOpenKeyExA(rootKeyFromPrefix(keyPath), keyPath + ROOT_PREFIX_LENGTH, 0, KEY_QUERY_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return 0;
    if (opened != ERROR_SUCCESS) return 1;
    // The extra byte leaves room for the terminator added below, which text stored in the registry
    // may lack.
    char buffer[SHELL_TEXT_CAPACITY + 1];
    DWORD type = 0, size = SHELL_TEXT_CAPACITY;
    LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result == ERROR_FILE_NOT_FOUND) return 0;
    if (result != ERROR_SUCCESS || size > SHELL_TEXT_CAPACITY) return 1;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return 0;
    buffer[size] = '\0';
    return copyText(value, buffer);
}

int verbKeyPath(char (&path)[SHELL_TEXT_CAPACITY], const char* classPath, const char* verbFormat) {
    char verb[SHELL_TEXT_CAPACITY];
    int n = snprintf(verb, sizeof verb, verbFormat, setup.productName);
    if (n < 0 || n >= static_cast<int>(sizeof verb)) return 1;
    n = snprintf(path, sizeof path, "%s\\shell\\%s", classPath, verb);
    return n < 0 || n >= static_cast<int>(sizeof path);
}

int setVerbCommand(const char* classPath, const char* verbFormat, const char* command) {
    char path[SHELL_TEXT_CAPACITY];
    return verbKeyPath(path, classPath, verbFormat) || appendText(path, "\\command") || setKeyDefault(path, command);
}

int quotedCommand(char (&command)[SHELL_TEXT_CAPACITY], const char* program, const char* middle,
                  const char* tail) {
    // The %%1 comes out as %1, which the shell replaces with the file name.
    int n = snprintf(command, sizeof command, "\"%s\"%s\"%%1\"%s%s", program, middle,
                     tail[0] ? " " : "", tail);
    return n < 0 || n >= static_cast<int>(sizeof command);
}

int pointExtensionAt(const char* extension, const char* className) {
    char path[SHELL_TEXT_CAPACITY], current[SHELL_TEXT_CAPACITY];
    if (classKeyPath(path, extension) || readDefaultValue(path, current)) return -1;
    // Letter case is ignored, as it is in registry key names; an empty value counts as different
    // and is set.
    if (lstrcmpiA(current, className) == 0) return 0;
    return setKeyDefault(path, className) ? -1 : 1;
}

void removeOldVerbsOf(const char* classPath, const char* verbBase) {
    HKEY key;
    if (RegOpenKeyExA(rootKeyFromPrefix(classPath), classPath + ROOT_PREFIX_LENGTH, 0, KEY_READ | KEY_WRITE, &key) !=
        ERROR_SUCCESS)
        return;
    removeOldProductVerbs(key, verbBase);
    RegCloseKey(key);
}
