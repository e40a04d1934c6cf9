#include "install/registry_paths.h"
#include "install/engine_flags.h"
#include "install/run_journal.h"
#include "app/setup_state.h"
#include "common/fixed_text.h"
#include <string.h>

static bool hasValue(HKEY key, const char* name) {
    return RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Sets a value of key (named by keyPath) after the journal has its old data.
static LONG setData(HKEY key, const char* keyPath, const char* name, DWORD type, const void* data,
                    uint32_t size) {
    if (journalValueBefore(key, keyPath, name)) return ERROR_WRITE_FAULT;
    return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
}

static bool keyExists(HKEY parent, const char* subKey) {
    HKEY key;
    if (RegOpenKeyExA(parent, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

static void closeKey(HKEY key, HKEY root) {
    if (key != root) RegCloseKey(key);
}

int createKeyPath(const char* path, const char* defaultValue, uint32_t flags) {
    if (!path || strlen(path) >= TEXT_CAPACITY) return 1;
    if (!defaultValue && lstrcmpiA(path, setup.lastKeyPath) == 0) return 0;
    HKEY root = rootKeyFromPrefix(path);
    if (!root) return 1;

    bool log = !(flags & NoLog);
    bool lastCreated = false;
    HKEY key = root;
    char level[TEXT_CAPACITY];
    char component[TEXT_CAPACITY];
    size_t length = strlen(path);
    size_t start = ROOT_PREFIX_LENGTH;
    for (size_t end = start; end <= length; end++) {
        if (end < length && path[end] != '\\') continue;
        size_t n = end - start;
        if (n) {
            memcpy(component, path + start, n);
            component[n] = '\0';
            memcpy(level, path, end);
            level[end] = '\0';
            HKEY next;
            DWORD disposition = 0;
            if ((!keyExists(key, component) && journalNote('K', level)) ||
                RegCreateKeyExA(key, component, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_CREATE_SUB_KEY | KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr,
                                &next, &disposition) != ERROR_SUCCESS) {
                closeKey(key, root);
                return 1;
            }
            closeKey(key, root);
            key = next;
            lastCreated = disposition == REG_CREATED_NEW_KEY;
            if (lastCreated && log) addRecord(&setup.installLog, "CK", level, "c");
        }
        start = end + 1;
    }
    copyText(setup.lastKeyPath, path);
    if (!lastCreated && log) addRecord(&setup.installLog, "CK", path, "e");

    int failed = 0;
    if (defaultValue) {
        bool existed = hasValue(key, nullptr);
        if (existed && (flags & KeepExisting)) {
            if (log) addRecord(&setup.installLog, "FEU", path, nullptr);
        } else if (setData(key, path, nullptr, REG_SZ, defaultValue, static_cast<uint32_t>(strlen(defaultValue) + 1)) !=
                   ERROR_SUCCESS) {
            failed = 1;
        } else if (log) {
            addRecord(&setup.installLog, "WU", path, existed ? "o" : "c");
        }
    }
    closeKey(key, root);
    return failed;
}

// Every named value: creates the key path, then writes the value with its type unless
// KeepExisting keeps one that exists; logs "WV" or "FEV".
int setKeyData(const char* valuePath, uint32_t type, const void* data, uint32_t size, uint32_t flags) {
    if (!valuePath || !data || strlen(valuePath) >= TEXT_CAPACITY) return 1;
    const char* slash = strrchr(valuePath, '\\');
    if (!slash) return 1;
    char keyPath[TEXT_CAPACITY];
    memcpy(keyPath, valuePath, slash - valuePath);
    keyPath[slash - valuePath] = '\0';
    const char* name = slash + 1;
    if (createKeyPath(keyPath, nullptr, flags)) return 1;

    HKEY root = rootKeyFromPrefix(keyPath);
    HKEY key;
    if (RegOpenKeyExA(root, keyPath + ROOT_PREFIX_LENGTH, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return 1;
    bool log = !(flags & NoLog);
    bool existed = hasValue(key, name);
    if (existed && (flags & KeepExisting)) {
        RegCloseKey(key);
        if (log) addRecord(&setup.installLog, "FEV", valuePath, nullptr);
        return 0;
    }
    LONG result = setData(key, keyPath, name, type, data, size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return 1;
    if (log) addRecord(&setup.installLog, "WV", valuePath, existed ? "o" : "c");
    return 0;
}

int setKeyValue(const char* valuePath, const char* value, uint32_t flags) {
    if (!value || strlen(value) >= TEXT_CAPACITY) return 1;
    return setKeyData(valuePath, REG_SZ, value, static_cast<uint32_t>(strlen(value) + 1), flags);
}

int setKeyNumber(const char* valuePath, uint32_t value, uint32_t flags) {
    DWORD number = value;
    return setKeyData(valuePath, REG_DWORD, &number, sizeof number, flags);
}
