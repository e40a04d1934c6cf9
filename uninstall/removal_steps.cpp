#include "uninstall/removal_steps.h"
#include "install/path_rules.h"
#include "common/fixed_text.h"
#include "common/folder_links.h"
#include "install/registry_root_key.h"
#include <windows.h>
#include <string.h>

namespace {

bool isGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// FILE_INFO_BY_HANDLE_CLASS values and structures of SetFileInformationByHandle.
enum { FileBasicInformationClass = 0, FileDispositionInformationClass = 4, FileAttributeTagInformationClass = 9 };
struct BasicInformation {
    LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;  // 0: unchanged
    DWORD attributes;
};
struct AttributeTagInformation {
    DWORD attributes;
    DWORD reparseTag;
};
struct DispositionInformation {
    BOOLEAN deleteFile;
};
enum { FINAL_PATH_NORMALIZED_DOS = 0 };  // FILE_NAME_NORMALIZED | VOLUME_NAME_DOS

// A read-only file the setup wrote is still the setup's file: these attributes let it go.
DWORD withoutReadOnly(DWORD attributes) {
    attributes &= ~FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool pathGone(const char* path) {
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && isGone(GetLastError());
}

// The path without one trailing backslash, in a buffer of its own.
void trimmedPath(const char* path, char (&out)[PLAN_PATH_CAPACITY]) {
    copyTextCut(out, path);
    size_t n = strlen(out);
    if (n > 3 && out[n - 1] == '\\') out[n - 1] = '\0';
}

// The handle's path with links resolved, without the "\\?\" prefix; 1 when unknown.
int finalPathOf(HANDLE file, const FileRemoval& f, char (&out)[PLAN_PATH_CAPACITY]) {
    char final[2 * MAX_PATH];
    DWORD n = f.finalPathByHandle(file, final, sizeof final, FINAL_PATH_NORMALIZED_DOS);
    if (n == 0 || n >= sizeof final) return 1;
    return copyText(out, strncmp(final, "\\\\?\\", 4) ? final : final + 4);
}

// Whether the handle's file is the one path names: its final path equals path ignoring
// case, with a shell folder at its start replaced by where that folder really lies.
bool handleIsPath(HANDLE file, const char* path, const FileRemoval& f) {
    char final[PLAN_PATH_CAPACITY], expected[2 * PLAN_PATH_CAPACITY];
    if (finalPathOf(file, f, final)) return false;
    copyTextCut(expected, path);
    for (int i = 0; i < 4; i++) {
        if (!f.shownFolders[i][0] || !isPathBelow(path, f.shownFolders[i], 0)) continue;
        size_t shown = strlen(f.shownFolders[i]);
        if (f.shownFolders[i][shown - 1] == '\\') shown--;
        copyTextCut(expected, f.realFolders[i]);
        appendText(expected, path + shown);
        break;
    }
    return sameText(final, expected);
}

// Opens path itself (not what a link points to, where the system can tell), checks it is
// what the log names and deletes it through that same handle, so that nothing swapped in
// between the check and the delete is touched. A file is opened for this handle alone:
// no other can keep it open, so once it is marked for deletion it is gone when the
// handle closes, and no look afterwards is needed (Wine answers a look for a name that
// is missing only after reading the whole folder). A folder is shared, since another
// program may be looking at it: that one is looked up again afterwards.
const int SHARED_FILE_ATTEMPTS = 10;  // 20 ms at most for a file another program holds

int removeThroughHandle(const char* logged, bool folder, const FileRemoval& f) {
    char path[PLAN_PATH_CAPACITY];
    trimmedPath(logged, path);
    DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (folder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
    DWORD sharing = folder ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    // Two names of the log may reach one file (a link to a file looks like a plain file
    // under Wine), and another removal thread may hold it for the moment of its own look:
    // a file refused for sharing is asked for again a few times before it counts as in use.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < SHARED_FILE_ATTEMPTS; attempt++) {
        file = CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, sharing, nullptr,
                           OPEN_EXISTING, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE || folder || GetLastError() != ERROR_SHARING_VIOLATION) break;
        Sleep(2);
    }
    if (file == INVALID_HANDLE_VALUE) return isGone(GetLastError()) ? StepRemoved : StepFailed;
    // The attributes alone: GetFileInformationByHandle also asks for the volume's serial
    // number, which costs Wine a round trip to its mount manager for every file.
    AttributeTagInformation info;
    int outcome = StepFailed;
    if (!f.informationByHandle(file, FileAttributeTagInformationClass, &info, sizeof info)) {
        outcome = StepFailed;
    } else if (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        outcome = StepThroughLink;
    } else if (!handleIsPath(file, path, f)) {
        outcome = StepElsewhere;
    } else if (!(info.attributes & FILE_ATTRIBUTE_DIRECTORY) != !folder) {
        outcome = StepFailed;
    } else {
        if (info.attributes & FILE_ATTRIBUTE_READONLY) {
            BasicInformation basic = {};
            basic.attributes = withoutReadOnly(info.attributes);
            f.setInformationByHandle(file, FileBasicInformationClass, &basic, sizeof basic);
        }
        DispositionInformation disposition = {TRUE};
        if (f.setInformationByHandle(file, FileDispositionInformationClass, &disposition, sizeof disposition))
            outcome = StepRemoved;
        else
            outcome = folder && GetLastError() == ERROR_DIR_NOT_EMPTY ? StepKeptNotEmpty : StepFailed;
    }
    CloseHandle(file);
    if (folder && outcome == StepRemoved && !pathGone(path)) outcome = StepFailed;
    return outcome;
}

int removeByName(const char* logged, bool folder) {
    char path[PLAN_PATH_CAPACITY];
    trimmedPath(logged, path);
    // Without the handle functions (Windows 2000 and XP): every level of the path below the
    // drive, the last included, is checked for a link just before the delete by name.
    if (crossesFolderLink(path, 3)) return StepThroughLink;
    if (folder) {
        if (RemoveDirectoryA(path)) return StepRemoved;
        DWORD error = GetLastError();
        if (isGone(error)) return StepRemoved;
        return error == ERROR_DIR_NOT_EMPTY ? StepKeptNotEmpty : StepFailed;
    }
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return isGone(GetLastError()) ? StepRemoved : StepFailed;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return StepFailed;
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path, withoutReadOnly(attributes));
    if (DeleteFileA(path)) return StepRemoved;
    return isGone(GetLastError()) ? StepRemoved : StepFailed;
}

int removePath(const char* path, bool folder, const FileRemoval& f) {
    if (f.finalPathByHandle && f.informationByHandle && f.setInformationByHandle)
        return removeThroughHandle(path, folder, f);
    return removeByName(path, folder);
}

// The registry answers with its error code, which a failed step leaves as the thread's
// last error, as the file functions do.
int registryOutcome(LONG answer) {
    if (answer == ERROR_SUCCESS || isGone(answer)) return StepRemoved;
    SetLastError(static_cast<DWORD>(answer));
    return StepFailed;
}

int removeValue(const char* keyPath, const char* name) {
    HKEY root = rootKeyFromPrefix(keyPath);
    if (!root) return StepFailed;
    HKEY key;
    LONG opened = RegOpenKeyExA(root, keyPath + ROOT_PREFIX_LENGTH, 0, KEY_SET_VALUE, &key);
    if (opened != ERROR_SUCCESS) return registryOutcome(opened);
    LONG deleted = RegDeleteValueA(key, name);
    RegCloseKey(key);
    return registryOutcome(deleted);
}

// Deleted only when it holds neither values nor subkeys, so that a key shared with
// other programs never goes with its contents.
int removeKey(const char* keyPath) {
    HKEY root = rootKeyFromPrefix(keyPath);
    if (!root) return StepFailed;
    HKEY key;
    LONG opened = RegOpenKeyExA(root, keyPath + ROOT_PREFIX_LENGTH, 0, KEY_QUERY_VALUE, &key);
    if (opened != ERROR_SUCCESS) return registryOutcome(opened);
    DWORD subkeys = 0, values = 0;
    LONG queried = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                    nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (queried != ERROR_SUCCESS) return registryOutcome(queried);
    if (subkeys || values) return StepKeptNotEmpty;

    char parentPath[PLAN_PATH_CAPACITY];
    const char* last = nullptr;
    if (splitValuePath(keyPath, parentPath, sizeof parentPath, &last)) return StepFailed;
    HKEY parent = root;
    if (strlen(parentPath) > 4) {  // more than the root prefix
        LONG openedParent = RegOpenKeyExA(root, parentPath + ROOT_PREFIX_LENGTH, 0, KEY_QUERY_VALUE, &parent);
        if (openedParent != ERROR_SUCCESS) return registryOutcome(openedParent);
    }
    LONG deleted = RegDeleteKeyA(parent, last);
    if (parent != root) RegCloseKey(parent);
    return registryOutcome(deleted);
}

}  // namespace

void prepareFileRemoval(const RemovalContext& context, FileRemoval* f) {
    *f = FileRemoval{};
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return;
    f->finalPathByHandle =
        reinterpret_cast<decltype(f->finalPathByHandle)>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetFinalPathNameByHandleA")));
    f->informationByHandle = reinterpret_cast<decltype(f->informationByHandle)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetFileInformationByHandleEx")));
    f->setInformationByHandle = reinterpret_cast<decltype(f->setInformationByHandle)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetFileInformationByHandle")));
    if (!f->finalPathByHandle) return;
    const char* shellFolders[4] = {context.programsFolders[0], context.programsFolders[1], context.desktopFolders[0],
                                   context.desktopFolders[1]};
    for (int i = 0; i < 4; i++) {
        if (!shellFolders[i][0]) continue;
        HANDLE folder = CreateFileA(shellFolders[i], FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder == INVALID_HANDLE_VALUE) continue;
        if (!finalPathOf(folder, *f, f->realFolders[i])) copyTextCut(f->shownFolders[i], shellFolders[i]);
        CloseHandle(folder);
    }
}

int carryOutStep(const RemovalStep& step, const FileRemoval& functions) {
    char path[PLAN_PATH_CAPACITY];
    stepPath(step, path);
    switch (step.action) {
    case RemoveFile:
    case RemoveShortcut:
    case RemoveLog: return removePath(path, false, functions);
    case RemoveFolder: return removePath(path, true, functions);
    case RemoveValue: return removeValue(path, step.valueName);
    case RemoveKey: return removeKey(path);
    default: return StepFailed;
    }
}
