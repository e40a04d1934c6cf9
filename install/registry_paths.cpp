#include "install/registry_paths.h"
#include "install/engine_flags.h"
#include "install/failure_note.h"
#include "install/run_journal.h"
#include "app/setup_state.h"
#include "common/fixed_text.h"
#include "app/run_account.h"
#include "install/registry_roots.h"
#include <string.h>

namespace {

const REGSAM KEY_RIGHTS = KEY_CREATE_SUB_KEY | KEY_SET_VALUE | KEY_QUERY_VALUE;

enum { MAX_LEVELS = TEXT_CAPACITY / 2 };  // a level takes a character and a backslash

// The non-empty components of a key path after its root prefix.
struct KeyLevels {
    int count;
    size_t start[MAX_LEVELS], end[MAX_LEVELS];  // each component's place in the path
    char joined[TEXT_CAPACITY];                 // the components with single backslashes
    size_t joinedEnd[MAX_LEVELS];               // length of joined up to each level
};

void splitLevels(const char* path, KeyLevels* levels) {
    levels->count = 0;
    size_t length = strlen(path), at = 0, start = ROOT_PREFIX_LENGTH;
    for (size_t end = start; end <= length; end++) {
        if (end < length && path[end] != '\\') continue;
        size_t n = end - start;
        if (n) {
            int i = levels->count++;
            if (at) levels->joined[at++] = '\\';
            memcpy(levels->joined + at, path + start, n);
            at += n;
            levels->start[i] = start;
            levels->end[i] = end;
            levels->joinedEnd[i] = at;
        }
        start = end + 1;
    }
    levels->joined[at] = '\0';
}

void closeKey(HKEY key, HKEY root) {
    if (key != root) RegCloseKey(key);
}

// Opens the first count levels below root (none: root itself).
LONG openLevels(HKEY root, const KeyLevels& levels, int count, HKEY* key) {
    if (count == 0) {
        *key = root;
        return ERROR_SUCCESS;
    }
    char subKey[TEXT_CAPACITY];
    size_t n = levels.joinedEnd[count - 1];
    memcpy(subKey, levels.joined, n);
    subKey[n] = '\0';
    return RegOpenKeyExA(root, subKey, 0, KEY_RIGHTS, key);
}

// Opens path's key, creating the levels that are missing: each is named in the journal
// before it is made and logged "CK" "c"; an existing last level is logged "CK" "e".
// The deepest existing level is looked for from the bottom, so a key that is in place
// costs one call, and every level below it is known to be missing.
int walkKeyPath(const char* path, HKEY root, uint32_t flags, HKEY* out) {
    KeyLevels levels;
    splitLevels(path, &levels);
    HKEY key = root;
    int have = levels.count;
    for (; have > 0; have--) {
        LONG opened = openLevels(root, levels, have, &key);
        if (opened == ERROR_SUCCESS) break;
        if (opened != ERROR_FILE_NOT_FOUND) {
            char level[TEXT_CAPACITY];
            memcpy(level, path, levels.end[have - 1]);
            level[levels.end[have - 1]] = '\0';
            noteFailure(level, static_cast<uint32_t>(opened));
            return 1;
        }
    }
    if (have == 0) key = root;

    bool log = !(flags & NoLog);
    bool lastCreated = false;
    for (int i = have; i < levels.count; i++) {
        char level[TEXT_CAPACITY], component[TEXT_CAPACITY];
        memcpy(level, path, levels.end[i]);
        level[levels.end[i]] = '\0';
        size_t n = levels.end[i] - levels.start[i];
        memcpy(component, path + levels.start[i], n);
        component[n] = '\0';
        HKEY next;
        DWORD disposition = 0;
        LONG made = journalNote('K', level) ? static_cast<LONG>(GetLastError())
                                            : RegCreateKeyExA(key, component, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                              KEY_RIGHTS, nullptr, &next, &disposition);
        if (made != ERROR_SUCCESS) {
            noteFailure(level, static_cast<uint32_t>(made));
            closeKey(key, root);
            return 1;
        }
        closeKey(key, root);
        key = next;
        lastCreated = disposition == REG_CREATED_NEW_KEY;
        if (lastCreated && log) addRecord(&setup.installLog, "CK", level, "c");
    }
    copyText(setup.lastKeyPath, path);
    if (!lastCreated && log) addRecord(&setup.installLog, "CK", path, "e");
    *out = key;
    return 0;
}

// Whether the log records logPath as a value this product created: in this run, or in
// an earlier install whose creations the log carries.
bool createdByProduct(const char* kind, const char* logPath) {
    char record[TEXT_CAPACITY + 16];
    const char* text = setup.installLog.text;
    if (!text || copyText(record, "\n") || appendText(record, kind) || appendText(record, "=\"") ||
        appendText(record, logPath) || appendText(record, "\",\"c\"\r\n"))
        return false;
    return !strncmp(text, record + 1, strlen(record + 1)) || strstr(text, record);
}

// A value below HKEY_CLASSES_ROOT that exists belongs to whoever made it, unless this
// product created it: a file type never changes what the machine's classes and
// extensions already say. The product's verbs go beside the class's own.
bool belongsToOthers(const char* keyPath, const char* kind, const char* logPath) {
    return registryRootIndex(keyPath) == 0 && !createdByProduct(kind, logPath);
}

// Sets value name of the open key (null: its default value) unless KeepExisting keeps
// one that exists, or it is another program's file type, after the journal has its old
// data; logs the write ("WU"/"WV") or the kept value ("FEU"/"FEV") under logPath.
int writeValue(HKEY key, const char* keyPath, const char* name, const char* logPath, DWORD type,
               const void* data, uint32_t size, uint32_t flags) {
    static ValueBefore before;
    before.type = 0;
    before.size = sizeof before.data;
    before.queried = RegQueryValueExA(key, name, nullptr, &before.type, before.data, &before.size);
    bool existed = before.queried == ERROR_SUCCESS || before.queried == ERROR_MORE_DATA;
    bool log = !(flags & NoLog);
    const char* kind = name ? "WV" : "WU";
    bool others = existed && belongsToOthers(keyPath, kind, logPath);
    if (existed && ((flags & KeepExisting) || others)) {
        if (log) addRecord(&setup.installLog, name ? "FEV" : "FEU", logPath, nullptr);
        if (others) accountLine("Kept, it was there before", logPath);
        return 0;
    }
    LONG set = journalValueBefore(keyPath, name, before)
                   ? ERROR_CANNOT_MAKE
                   : RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    if (set != ERROR_SUCCESS) {
        noteFailure(logPath, static_cast<uint32_t>(set));
        return 1;
    }
    if (log) addRecord(&setup.installLog, kind, logPath, existed ? "o" : "c");
    return 0;
}

}  // namespace

int createKeyPath(const char* path, const char* defaultValue, uint32_t flags) {
    if (!path || strlen(path) >= TEXT_CAPACITY) return 1;
    if (!defaultValue && lstrcmpiA(path, setup.lastKeyPath) == 0) return 0;
    HKEY root = rootKeyFromPrefix(path);
    HKEY key;
    if (!root || walkKeyPath(path, root, flags, &key)) return 1;
    int failed = defaultValue && writeValue(key, path, nullptr, path, REG_SZ, defaultValue,
                                            static_cast<uint32_t>(strlen(defaultValue) + 1), flags);
    closeKey(key, root);
    return failed;
}

// Every named value: creates the key path (only opens it when it was walked just
// before), then writes the value with its type unless KeepExisting keeps one that
// exists; logs "WV" or "FEV".
int setKeyData(const char* valuePath, uint32_t type, const void* data, uint32_t size, uint32_t flags) {
    if (!valuePath || !data || strlen(valuePath) >= TEXT_CAPACITY) return 1;
    const char* slash = strrchr(valuePath, '\\');
    if (!slash) return 1;
    char keyPath[TEXT_CAPACITY];
    memcpy(keyPath, valuePath, slash - valuePath);
    keyPath[slash - valuePath] = '\0';
    const char* name = slash + 1;
    HKEY root = rootKeyFromPrefix(keyPath);
    if (!root) return 1;
    HKEY key;
    if (lstrcmpiA(keyPath, setup.lastKeyPath) == 0) {
        KeyLevels levels;
        splitLevels(keyPath, &levels);
        if (openLevels(root, levels, levels.count, &key) != ERROR_SUCCESS) return 1;
    } else if (walkKeyPath(keyPath, root, flags, &key)) {
        return 1;
    }
    int failed = writeValue(key, keyPath, name, valuePath, type, data, size, flags);
    closeKey(key, root);
    return failed;
}

int setKeyValue(const char* valuePath, const char* value, uint32_t flags) {
    if (!value || strlen(value) >= TEXT_CAPACITY) return 1;
    return setKeyData(valuePath, REG_SZ, value, static_cast<uint32_t>(strlen(value) + 1), flags);
}

int setKeyNumber(const char* valuePath, uint32_t value, uint32_t flags) {
    DWORD number = value;
    return setKeyData(valuePath, REG_DWORD, &number, sizeof number, flags);
}
