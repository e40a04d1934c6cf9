#include "shelltypes/shell_keys.h"
#include "app/setup_state.h"
#include <stdio.h>
#include <string.h>

int openOrCreateKey(HKEY parent, const char* subKey, HKEY* key) {
    return RegCreateKeyExA(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                           nullptr, key, nullptr) != ERROR_SUCCESS;
}

static int setDefault(HKEY key, const char* value) {
    return RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(strlen(value) + 1)) != ERROR_SUCCESS;
}

int setSubKeyDefault(HKEY parent, const char* subKey, const char* value) {
    HKEY key;
    if (openOrCreateKey(parent, subKey, &key)) return 1;
    int failed = setDefault(key, value);
    RegCloseKey(key);
    return failed;
}

int readDefaultValue(HKEY key, char (&value)[SHELL_TEXT_CAPACITY]) {
    char buffer[SHELL_TEXT_CAPACITY + 1];
    DWORD type = 0, size = SHELL_TEXT_CAPACITY;
    value[0] = '\0';
    LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (result == ERROR_FILE_NOT_FOUND) return 0;
    if (result != ERROR_SUCCESS || size > SHELL_TEXT_CAPACITY) return 1;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return 0;
    buffer[size] = '\0';
    if (strlen(buffer) >= SHELL_TEXT_CAPACITY) return 1;
    strcpy(value, buffer);
    return 0;
}

int setVerbCommand(HKEY classKey, const char* verbFormat, const char* command) {
    char verb[SHELL_TEXT_CAPACITY], subKey[SHELL_TEXT_CAPACITY];
    int n = snprintf(verb, sizeof verb, verbFormat, setup.productName);
    if (n < 0 || n >= static_cast<int>(sizeof verb)) return 1;
    n = snprintf(subKey, sizeof subKey, "shell\\%s\\command", verb);
    if (n < 0 || n >= static_cast<int>(sizeof subKey)) return 1;
    return setSubKeyDefault(classKey, subKey, command);
}

int quotedCommand(char (&command)[SHELL_TEXT_CAPACITY], const char* program, const char* middle,
                  const char* tail) {
    int n = snprintf(command, sizeof command, "\"%s\"%s\"%%1\"%s%s", program, middle,
                     tail[0] ? " " : "", tail);
    return n < 0 || n >= static_cast<int>(sizeof command);
}

int pointExtensionAt(const char* extension, const char* className) {
    HKEY key;
    if (openOrCreateKey(HKEY_CLASSES_ROOT, extension, &key)) return -1;
    char current[SHELL_TEXT_CAPACITY];
    int answer = 0;
    if (readDefaultValue(key, current) || lstrcmpiA(current, className) != 0)
        answer = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(className),
                                static_cast<DWORD>(strlen(className) + 1)) == ERROR_SUCCESS ? 1 : -1;
    RegCloseKey(key);
    return answer;
}
