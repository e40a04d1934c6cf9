#include "uninstall/removal_steps.h"
#include "uninstall/path_rules.h"
#include "install/registry_root_key.h"
#include <windows.h>
#include <string.h>

namespace {

bool isGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

int removeFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return isGone(GetLastError()) ? StepRemoved : StepFailed;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return StepFailed;
    // A read-only file the setup wrote is still the setup's file.
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileA(path)) return StepRemoved;
    return isGone(GetLastError()) ? StepRemoved : StepFailed;
}

int removeFolder(const char* path) {
    if (RemoveDirectoryA(path)) return StepRemoved;
    DWORD error = GetLastError();
    if (isGone(error)) return StepRemoved;
    return error == ERROR_DIR_NOT_EMPTY ? StepKeptNotEmpty : StepFailed;
}

// A folder link (junction or symbolic link) between the trusted folder and the target
// would take the removal to wherever the link points, which the log may not reach.
bool crossesLink(const RemovalStep& step) {
    char prefix[PLAN_PATH_CAPACITY];
    size_t n = strlen(step.path);
    for (size_t i = step.trustedLength + 1; i + 1 < n; i++) {
        if (step.path[i] != '\\') continue;
        memcpy(prefix, step.path, i);
        prefix[i] = '\0';
        DWORD attributes = GetFileAttributesA(prefix);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    return false;
}

int removeValue(const char* keyPath, const char* name) {
    HKEY root = rootKeyFromPrefix(keyPath);
    if (!root) return StepFailed;
    HKEY key;
    LONG opened = RegOpenKeyExA(root, keyPath + ROOT_PREFIX_LENGTH, 0, KEY_SET_VALUE, &key);
    if (opened != ERROR_SUCCESS) return isGone(opened) ? StepRemoved : StepFailed;
    LONG deleted = RegDeleteValueA(key, name);
    RegCloseKey(key);
    return deleted == ERROR_SUCCESS || isGone(deleted) ? StepRemoved : StepFailed;
}

// Deleted only when it holds neither values nor subkeys, so that a key shared with
// other programs never goes with its contents.
int removeKey(const char* keyPath) {
    HKEY root = rootKeyFromPrefix(keyPath);
    if (!root) return StepFailed;
    HKEY key;
    LONG opened = RegOpenKeyExA(root, keyPath + ROOT_PREFIX_LENGTH, 0, KEY_QUERY_VALUE, &key);
    if (opened != ERROR_SUCCESS) return isGone(opened) ? StepRemoved : StepFailed;
    DWORD subkeys = 0, values = 0;
    LONG queried = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                    nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (queried != ERROR_SUCCESS) return StepFailed;
    if (subkeys || values) return StepKeptNotEmpty;

    char parentPath[PLAN_PATH_CAPACITY];
    const char* last = nullptr;
    if (splitValuePath(keyPath, parentPath, sizeof parentPath, &last)) return StepFailed;
    HKEY parent = root;
    if (strlen(parentPath) > 4) {  // more than the root prefix
        LONG openedParent = RegOpenKeyExA(root, parentPath + ROOT_PREFIX_LENGTH, 0, KEY_QUERY_VALUE, &parent);
        if (openedParent != ERROR_SUCCESS) return isGone(openedParent) ? StepRemoved : StepFailed;
    }
    LONG deleted = RegDeleteKeyA(parent, last);
    if (parent != root) RegCloseKey(parent);
    return deleted == ERROR_SUCCESS || isGone(deleted) ? StepRemoved : StepFailed;
}

}  // namespace

int carryOutStep(const RemovalStep& step) {
    switch (step.action) {
    case RemoveFile:
    case RemoveShortcut:
    case RemoveLog: return crossesLink(step) ? StepThroughLink : removeFile(step.path);
    case RemoveFolder: return crossesLink(step) ? StepThroughLink : removeFolder(step.path);
    case RemoveValue: return removeValue(step.path, step.valueName);
    case RemoveKey: return removeKey(step.path);
    default: return StepFailed;
    }
}
